// Writing and listing resource archives (.DAT): a headerless run of records, each a
// 12-byte name, a 4-byte word that readers skip, and a payload chosen by the name's tag.
#pragma once
#include <string>
#include <vector>

struct dat_vertex {
    int x, y, z;
};
struct dat_tri {
    int a, b, c;
};
struct dat_uv {
    int u, v;   // 16 fractional bits: 65536 spans the whole texture
};
struct dat_key {
    int slot, a, b, c;
};
struct dat_image {
    int width = 0, height = 0;            // powers of two, at least 2
    std::vector<unsigned char> rgb;       // width * height * 3, rows top first
};

// A textured mesh as the engine takes it: positions and corner indices, plus texture
// vertices and per-triangle texture indices (so texture seams need no split vertices).
struct dat_mesh {
    std::vector<dat_vertex> vertices;
    std::vector<dat_tri> triangles;
    std::vector<dat_uv> uvs;
    std::vector<dat_tri> uv_triangles;   // one per triangle, or empty
};

class dat_writer {
public:
    // Names are checked: at most 11 characters, a dot among positions 0..7 followed by
    // the tag. Violations throw std::invalid_argument.
    void vertices(const std::string& name, const std::vector<dat_vertex>& v);
    void triangles(const std::string& name, const std::vector<dat_tri>& t);
    void texture_vertices(const std::string& name, const std::vector<dat_uv>& uv);
    void texture_indices(const std::string& name, const std::vector<dat_tri>& t);
    void key_positions(const std::string& name, int total_key, const std::vector<dat_key>& keys);
    void key_rotations(const std::string& name, int total_key, const std::vector<dat_key>& keys);
    void texture(const std::string& name, const dat_image& img);
    void envmap(const std::string& name, const dat_image& img);
    // BASE.RPT, BASE.RTR and, if the mesh has texture vertices, BASE.RVX and BASE.RTX.
    void mesh(const std::string& base, const dat_mesh& m);
    const std::vector<unsigned char>& bytes() const { return out_; }

private:
    void header(const std::string& name, const char* tag);
    void i32(int v);
    void u16(unsigned v);
    void image(const std::string& name, const char* tag, const dat_image& img);
    void triples(const std::string& name, const char* tag, const std::vector<dat_tri>& t);
    std::vector<unsigned char> out_;
};

// One record as found by dat_list.
struct dat_record {
    std::string name, tag;
    std::size_t offset = 0;   // of the record's name in the file
    int count = 0;            // elements of RPT/RTR/RVX/RTX, stored keys of RCP/RCR
    int total_key = 0;        // slots of RCP/RCR
    int width = 0, height = 0;   // TEX/ENV
};

// Walks an archive without trusting it: every count and size is checked against the
// bytes that remain. Returns false with a message naming the record on any fault.
bool dat_list(const std::vector<unsigned char>& file, std::vector<dat_record>& records, std::string& error);

// The record tag of a name by the engine's rule: up to three characters after the last
// dot among positions 0..7, upper-cased; empty if there is none.
std::string dat_tag(const std::string& name);
