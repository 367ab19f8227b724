// Resource archive (.DAT) reader. Records are read into the universe's resource tables
// by tag. The original trusted the data completely; here every count, index and size
// is checked against the file and the data model's limits before anything is
// allocated or written, and a bad archive is a fatal error naming it and the record.
#include "engine3d/archive.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/engine_setup.h"
#include "engine3d/script.h"
#include "platform/files/data_file.h"

namespace {

// The largest real archive is under half a megabyte.
constexpr int64_t max_archive_bytes = 64 << 20;

// The archive being read, for the messages and the size checks of the payload readers.
const char* current_archive = "";
long current_length = -1;   // -1 when the readers are used on a file of unknown length

[[noreturn]] void bad_record(const char* nomefile, const char* what) {
    scene_fatal(current_archive, std::string("Record ") + nomefile + " " + what);
}

// Bytes left in the file from the current position.
int64_t remaining(std::FILE* f) {
    long len = current_length;
    long pos = std::ftell(f);
    if (len < 0) {
        if (std::fseek(f, 0, SEEK_END) != 0) return 0;
        len = std::ftell(f);
        std::fseek(f, pos, SEEK_SET);
    }
    return pos < 0 || len < pos ? 0 : static_cast<int64_t>(len) - pos;
}

void need(std::FILE* f, int64_t bytes, const char* nomefile) {
    if (bytes > remaining(f)) bad_record(nomefile, "is cut short");
}

int32_t read_i32(std::FILE* f) {
    unsigned char b[4] = {};
    (void)!std::fread(b, 1, 4, f);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int read_u16(std::FILE* f) {
    unsigned char b[2] = {};
    (void)!std::fread(b, 1, 2, f);
    return b[0] | b[1] << 8;
}

template <typename T>
T* new_array(int64_t count, const char* nomefile) {
    if (count <= 0) return nullptr;
    // Every payload is checked against the file first; this is the last line against a
    // size that would not fit the file anyway.
    if (count > max_archive_bytes) bad_record(nomefile, "is larger than an archive can be");
    T* p = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    if (p == nullptr) bad_record(nomefile, "does not fit in memory");
    return p;
}

// Reads the int32 count of an element payload and checks the elements are all there.
int read_count(std::FILE* f, int fields, const char* nomefile) {
    need(f, 4, nomefile);
    int n = read_i32(f);
    if (n > 0) need(f, static_cast<int64_t>(n) * fields * 4, nomefile);
    return n;
}

bool is_power_of_two(int v) { return v >= 2 && (v & (v - 1)) == 0; }

// Width and height of an image payload, checked; the texels follow.
void read_image_size(std::FILE* f, const char* nomefile, int* w, int* h) {
    need(f, 8, nomefile);
    *w = read_i32(f);
    *h = read_i32(f);
    if (!is_power_of_two(*w) || !is_power_of_two(*h)) bad_record(nomefile, "is not a power-of-two image");
    need(f, static_cast<int64_t>(*w) * *h * 3, nomefile);
}

void set_key(TKEYPOS* k, int a, int b, int c) { k->x0 = a, k->y0 = b, k->z0 = c; }
void set_key(TKEYROT* k, int a, int b, int c) { k->rx0 = a, k->ry0 = b, k->rz0 = c; }

template <typename KEY, typename RIS>
KEY* read_key_track(RIS* ris, std::FILE* bfile, bool angles) {
    ris->total_key = 0;
    ris->def_key = 0;
    need(bfile, 4, ris->nomefile);
    ris->def_key = read_u16(bfile);
    ris->total_key = read_u16(bfile);
    need(bfile, static_cast<int64_t>(ris->def_key) * 16, ris->nomefile);
    KEY* keys = new_array<KEY>(ris->total_key, ris->nomefile);
    for (int k = 0; k < ris->total_key; k++) keys[k].num_key = -1;
    for (int k = 0; k < ris->def_key; k++) {
        int i = read_i32(bfile);
        if (i < 0 || i >= ris->total_key) bad_record(ris->nomefile, "has a key slot outside its track");
        int a = read_i32(bfile), b = read_i32(bfile), c = read_i32(bfile);
        // Angles index the 360-entry tables directly.
        if (angles && (a < 0 || a > 359 || b < 0 || b > 359 || c < 0 || c > 359))
            bad_record(ris->nomefile, "has an angle outside 0..359");
        keys[i].num_key = i;
        set_key(&keys[i], a, b, c);
    }
    return keys;
}

}  // namespace

void get_file_ext(const char* nomefile, char* ext) {
    int dot = -1;
    for (int i = 0; i < 8 && nomefile[i] != '\0'; i++)
        if (nomefile[i] == '.') dot = i;
    int n = 0;
    if (dot >= 0)
        for (; n < 3 && nomefile[dot + 1 + n] != '\0'; n++)
            ext[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(nomefile[dot + 1 + n])));
    ext[n] = '\0';
}

void carica_vertex3d(TRISVERTEX3D* ris, std::FILE* bfile) {
    ris->num_vertex = read_count(bfile, 3, ris->nomefile);
    // An object takes all of a vertex record, so this is the per-object limit.
    if (ris->num_vertex > max_object_vertices) bad_record(ris->nomefile, "holds more than 1900 vertices");
    ris->vertex3d = new_array<TVERTEX3D>(ris->num_vertex, ris->nomefile);
    for (int i = 0; i < ris->num_vertex; i++) {
        ris->vertex3d[i].x = read_i32(bfile);
        ris->vertex3d[i].y = read_i32(bfile);
        ris->vertex3d[i].z = read_i32(bfile);
    }
}

void carica_tria(TRISTRIA* ris, std::FILE* bfile) {
    ris->num_tria = read_count(bfile, 3, ris->nomefile);
    if (ris->num_tria > max_radix_triangles) bad_record(ris->nomefile, "holds more than 2600 triangles");
    ris->tria = new_array<TTRIA>(ris->num_tria, ris->nomefile);
    for (int i = 0; i < ris->num_tria; i++) {
        ris->tria[i].v1 = read_i32(bfile);
        ris->tria[i].v2 = read_i32(bfile);
        ris->tria[i].v3 = read_i32(bfile);
    }
}

void carica_vxvertex(TRISVXVERTEX* ris, std::FILE* bfile) {
    ris->num_vxvertex = read_count(bfile, 2, ris->nomefile);
    ris->vxvertex = new_array<TVXVERTEX>(ris->num_vxvertex, ris->nomefile);
    for (int i = 0; i < ris->num_vxvertex; i++) {
        ris->vxvertex[i].u = read_i32(bfile);
        ris->vxvertex[i].v = read_i32(bfile);
    }
}

void carica_txvertex(TRISTXVERTEX* ris, std::FILE* bfile) {
    ris->num_tria = read_count(bfile, 3, ris->nomefile);
    ris->txvertex = new_array<TTXVERTEX>(ris->num_tria, ris->nomefile);
    for (int i = 0; i < ris->num_tria; i++) {
        ris->txvertex[i].txv1 = read_i32(bfile);
        ris->txvertex[i].txv2 = read_i32(bfile);
        ris->txvertex[i].txv3 = read_i32(bfile);
    }
}

void carica_key_position(TRISKEYPOS* ris, std::FILE* bfile) {
    ris->keypos = read_key_track<TKEYPOS>(ris, bfile, false);
}

void carica_key_rotation(TRISKEYROT* ris, std::FILE* bfile) {
    ris->keyrot = read_key_track<TKEYROT>(ris, bfile, true);
}

void load_rgbinterl_to_rgbainterl(int dx, int dy, unsigned char* dove, std::FILE* bfile) {
    for (int y = 0; y < dy; y++)
        for (int x = 0; x < dx; x++, dove += 4) (void)!std::fread(dove, 1, 3, bfile);
}

void carica_texture(TRISTEXTURE* ris, std::FILE* bfile) {
    read_image_size(bfile, ris->nomefile, &ris->texwidth, &ris->texheight);
    ris->texwidthbits = calcola_bit(ris->texwidth);
    ris->texheightbits = calcola_bit(ris->texheight);
    // Zeroed so that the unused fourth byte of every texel is defined.
    ris->texture = new_array<unsigned char>(int64_t{ris->texwidth} * ris->texheight * 4, ris->nomefile);
    load_rgbinterl_to_rgbainterl(ris->texwidth, ris->texheight, ris->texture, bfile);
}

void carica_envmap(TRISENVMAP* ris, std::FILE* bfile) {
    read_image_size(bfile, ris->nomefile, &ris->envwidth, &ris->envheight);
    ris->envwidthbits = calcola_bit(ris->envwidth);
    ris->envheightbits = calcola_bit(ris->envheight);
    ris->envmap = new_array<unsigned char>(int64_t{ris->envwidth} * ris->envheight * 4, ris->nomefile);
    load_rgbinterl_to_rgbainterl(ris->envwidth, ris->envheight, ris->envmap, bfile);
}

namespace {

// Takes the next free entry of a table, names it and runs its payload reader.
template <typename RIS>
void load_entry(RIS* table, int* count, const char* nomefile, std::FILE* f, void (*reader)(RIS*, std::FILE*)) {
    if (*count >= max_resources) bad_record(nomefile, "is one more than the 300 records of its tag");
    RIS* ris = &table[*count];
    (*count)++;
    std::memcpy(ris->nomefile, nomefile, resource_name_size);
    reader(ris, f);
}

}  // namespace

void carica_risorse(TUNIVERSE* univ) {
    std::string why;
    int64_t length = 0;
    // Owned, so that a fatal error that unwinds (the fuzzers' harness) closes it too.
    const data_file file(data_file_open(univ->nomefiledat, max_archive_bytes, &length, why));
    if (!file) {
        if (errno == ENOENT) return;   // unnoticed here: the script's references report it
        scene_fatal(univ->nomefiledat, why);
    }
    std::FILE* const f = file.get();
    current_archive = univ->nomefiledat;
    current_length = static_cast<long>(length);
    struct forget {   // on every way out, as the file
        ~forget() {
            current_archive = "";
            current_length = -1;
        }
    } reading;
    for (;;) {
        char nomefile[resource_name_size];
        unsigned char word[4];
        if (std::fread(nomefile, 1, resource_name_size, f) != resource_name_size) break;
        if (std::fread(word, 1, 4, f) != 4) break;
        for (char& c : nomefile) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::memchr(nomefile, '\0', resource_name_size) == nullptr) {
            nomefile[resource_name_size - 1] = '\0';
            bad_record(nomefile, "has a name without its terminating NUL");
        }
        // Bytes after the NUL are not part of the name.
        size_t len = std::strlen(nomefile);
        std::memset(nomefile + len, 0, resource_name_size - len);
        char ext[4];
        get_file_ext(nomefile, ext);
        if (std::strcmp(ext, "RPT") == 0)
            load_entry(univ->risvertex3d, &univ->num_risvertex3d, nomefile, f, carica_vertex3d);
        else if (std::strcmp(ext, "RTR") == 0)
            load_entry(univ->ristria, &univ->num_ristria, nomefile, f, carica_tria);
        else if (std::strcmp(ext, "RVX") == 0)
            load_entry(univ->risvxvertex, &univ->num_risvxvertex, nomefile, f, carica_vxvertex);
        else if (std::strcmp(ext, "RTX") == 0)
            load_entry(univ->ristxvertex, &univ->num_ristxvertex, nomefile, f, carica_txvertex);
        else if (std::strcmp(ext, "RCP") == 0)
            load_entry(univ->riskeypos, &univ->num_riskeypos, nomefile, f, carica_key_position);
        else if (std::strcmp(ext, "RCR") == 0)
            load_entry(univ->riskeyrot, &univ->num_riskeyrot, nomefile, f, carica_key_rotation);
        else if (std::strcmp(ext, "TEX") == 0)
            load_entry(univ->ristexture, &univ->num_ristexture, nomefile, f, carica_texture);
        else if (std::strcmp(ext, "ENV") == 0)
            load_entry(univ->risenvmap, &univ->num_risenvmap, nomefile, f, carica_envmap);
        else
            // Its payload length is unknown, so nothing after it could be trusted.
            bad_record(nomefile, "has an unknown tag");
    }
}
