// Resource archive writer and a bounded lister for the data tools.
#include "dat_format.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

// The scan keeps the last dot it meets, so "A.B.TEX" gives TEX. In "LONGNAME.TEX" the dot is at
// position 8, just out of reach, and the result is empty.
std::string dat_tag(const std::string& name) {
    int dot = -1;
    for (int i = 0; i < 8 && i < static_cast<int>(name.size()); ++i)
        if (name[i] == '.') dot = i;
    if (dot < 0) return {};
    std::string tag;
    for (int i = dot + 1; i < dot + 4 && i < static_cast<int>(name.size()) && name[i] != '\0'; ++i)
        tag += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return tag;
}

// Starts a record with its 16 bytes of name and filler word. Both checks come before the first
// append, so a rejected name leaves out_ unchanged.
void dat_writer::header(const std::string& name, const char* tag) {
    if (name.empty() || name.size() > 11) throw std::invalid_argument("record name \"" + name + "\" is not 1 to 11 characters");
    if (dat_tag(name) != tag)
        throw std::invalid_argument("record name \"" + name + "\" must end in ." + tag + " with its dot among the first 8 characters");
    // Zero-filled, and the name has at most 11 characters, so the 12-byte field always ends in a
    // NUL.
    char buf[12] = {};
    for (std::size_t i = 0; i < name.size(); ++i) buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    out_.insert(out_.end(), buf, buf + 12);
    i32(0);
}

void dat_writer::i32(int v) {
    // Appends the low byte first. Going through unsigned keeps the bit pattern of negative values:
    // -2 becomes FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out_.push_back(static_cast<unsigned char>(u >> (8 * k)));
}

// Keeps only the low 16 bits. The key writers call check_keys first, so their counts fit.
void dat_writer::u16(unsigned v) {
    out_.push_back(static_cast<unsigned char>(v & 0xff));
    out_.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void dat_writer::vertices(const std::string& name, const std::vector<dat_vertex>& v) {
    header(name, "RPT");
    i32(static_cast<int>(v.size()));
    for (const auto& p : v) {
        i32(p.x);
        i32(p.y);
        i32(p.z);
    }
}

// Triangles and per-triangle texture indices share one layout: a count, then triples.
void dat_writer::triples(const std::string& name, const char* tag, const std::vector<dat_tri>& t) {
    header(name, tag);
    i32(static_cast<int>(t.size()));
    for (const auto& p : t) {
        i32(p.a);
        i32(p.b);
        i32(p.c);
    }
}

void dat_writer::triangles(const std::string& name, const std::vector<dat_tri>& t) { triples(name, "RTR", t); }

void dat_writer::texture_vertices(const std::string& name, const std::vector<dat_uv>& uv) {
    header(name, "RVX");
    i32(static_cast<int>(uv.size()));
    for (const auto& p : uv) {
        i32(p.u);
        i32(p.v);
    }
}

void dat_writer::texture_indices(const std::string& name, const std::vector<dat_tri>& t) {
    triples(name, "RTX", t);
}

// Both counts are stored in 16 bits, hence the limit of 65535. Slots count from 0, so a track of
// 10 slots takes 0 to 9. Keys may be absent, come in any order or repeat a slot.
static void check_keys(const std::string& name, int total_key, const std::vector<dat_key>& keys) {
    if (total_key < 1 || total_key > 65535 || keys.size() > 65535)
        throw std::invalid_argument("key track " + name + ": 1 to 65535 slots and at most 65535 keys");
    for (const auto& k : keys)
        if (k.slot < 0 || k.slot >= total_key)
            throw std::invalid_argument("key track " + name + ": slot " + std::to_string(k.slot) + " outside 0.." + std::to_string(total_key - 1));
}

void dat_writer::key_positions(const std::string& name, int total_key, const std::vector<dat_key>& keys) {
    // Checked before header(), so that a bad track does not leave a record header without its
    // payload.
    check_keys(name, total_key, keys);
    header(name, "RCP");
    u16(static_cast<unsigned>(keys.size()));   // stored keys first, then slots
    u16(static_cast<unsigned>(total_key));
    for (const auto& k : keys) {
        i32(k.slot);
        i32(k.a);
        i32(k.b);
        i32(k.c);
    }
}

// Same layout as key_positions, 4 bytes of counts and then 16 per key; only the tag tells the two
// apart. The values a, b and c are written as given.
void dat_writer::key_rotations(const std::string& name, int total_key, const std::vector<dat_key>& keys) {
    check_keys(name, total_key, keys);
    header(name, "RCR");
    u16(static_cast<unsigned>(keys.size()));
    u16(static_cast<unsigned>(total_key));
    for (const auto& k : keys) {
        i32(k.slot);
        i32(k.a);
        i32(k.b);
        i32(k.c);
    }
}

// v & (v - 1) clears the lowest set bit, so 64 gives 0 but 96 gives 64. Testing v >= 2 first
// excludes 1, zero and negative values, and keeps v - 1 from overflowing.
static bool power_of_two(int v) { return v >= 2 && (v & (v - 1)) == 0; }

void dat_writer::image(const std::string& name, const char* tag, const dat_image& img) {
    if (!power_of_two(img.width) || !power_of_two(img.height) || img.width > 4096 || img.height > 4096)
        throw std::invalid_argument("image " + name + ": width and height must be powers of two from 2 to 4096");
    // The match must be exact: the record stores no byte count, and a reader finds the next record
    // from width * height * 3 alone.
    if (img.rgb.size() != static_cast<std::size_t>(img.width) * img.height * 3)
        throw std::invalid_argument("image " + name + ": pixel data does not match its size");
    header(name, tag);
    i32(img.width);
    i32(img.height);
    out_.insert(out_.end(), img.rgb.begin(), img.rgb.end());
}

void dat_writer::texture(const std::string& name, const dat_image& img) { image(name, "TEX", img); }
void dat_writer::envmap(const std::string& name, const dat_image& img) { image(name, "ENV", img); }

// base can have at most 7 characters: with ".RPT" that makes 11, with the dot at position 7. A
// longer base throws in the first call, before anything is appended. The uvs alone decide whether
// the two texture records are written.
void dat_writer::mesh(const std::string& base, const dat_mesh& m) {
    vertices(base + ".RPT", m.vertices);
    triangles(base + ".RTR", m.triangles);
    if (!m.uvs.empty()) {
        texture_vertices(base + ".RVX", m.uvs);
        texture_indices(base + ".RTX", m.uv_triangles);
    }
}

namespace {

// A cursor over the file bytes. i32 and u16 do not check bounds themselves, so each call must be
// covered by an earlier have().
struct reader {
    const std::vector<unsigned char>& f;
    std::size_t pos = 0;
    // Compares with the bytes that remain instead of adding n to pos, which could wrap for a huge
    // n. pos never passes the end, so the subtraction cannot wrap either.
    bool have(std::size_t n) const { return f.size() - pos >= n; }
    std::int32_t i32() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(f[pos + k]) << (8 * k);
        pos += 4;
        return static_cast<std::int32_t>(v);
    }
    unsigned u16() {
        const unsigned v = f[pos] | (f[pos + 1] << 8);
        pos += 2;
        return v;
    }
};

}  // namespace

// Appends to records without clearing it, and on failure the records accepted before the fault
// stay there. An empty file is valid and adds none.
bool dat_list(const std::vector<unsigned char>& file, std::vector<dat_record>& records, std::string& error) {
    reader r{file};
    while (r.pos < file.size()) {
        dat_record rec;
        rec.offset = r.pos;
        if (!r.have(16)) {
            error = "record at byte " + std::to_string(r.pos) + ": file ends inside the record header";
            return false;
        }
        const char* raw = reinterpret_cast<const char*>(&file[r.pos]);
        // strnlen stops at 12, so a name that fills its field without a NUL does not run on into
        // the next word.
        rec.name.assign(raw, strnlen(raw, 12));
        for (char& ch : rec.name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        rec.tag = dat_tag(rec.name);
        r.pos += 16;
        auto fail = [&](const std::string& why) {
            error = "record " + rec.name + " at byte " + std::to_string(rec.offset) + ": " + why;
            return false;
        };
        const std::string& t = rec.tag;
        if (t == "RPT" || t == "RTR" || t == "RVX" || t == "RTX") {
            if (!r.have(4)) return fail("file ends before the element count");
            rec.count = r.i32();
            // Bytes per element: two 4-byte values for RVX, three for the other tags.
            const std::size_t each = t == "RVX" ? 8 : 12;
            // Must come before the cast to size_t, which would turn a negative count into a huge
            // one.
            if (rec.count < 0) return fail("negative element count " + std::to_string(rec.count));
            if (!r.have(each * static_cast<std::size_t>(rec.count)))
                return fail(std::to_string(rec.count) + " elements announced but the file ends first");
            r.pos += each * static_cast<std::size_t>(rec.count);
        } else if (t == "RCP" || t == "RCR") {
            if (!r.have(4)) return fail("file ends before the key counts");
            rec.count = static_cast<int>(r.u16());
            rec.total_key = static_cast<int>(r.u16());
            // A key is 16 bytes, its slot and three values. This one check covers every read in
            // the loop below, where i32 takes 4 bytes and the skip the other 12.
            if (!r.have(16 * static_cast<std::size_t>(rec.count)))
                return fail(std::to_string(rec.count) + " keys announced but the file ends first");
            for (int k = 0; k < rec.count; ++k) {
                const int slot = r.i32();
                if (slot < 0 || slot >= rec.total_key)
                    return fail("key slot " + std::to_string(slot) + " outside 0.." + std::to_string(rec.total_key - 1));
                r.pos += 12;
            }
        } else if (t == "TEX" || t == "ENV") {
            if (!r.have(8)) return fail("file ends before the image size");
            rec.width = r.i32();
            rec.height = r.i32();
            // Limiting both sides before multiplying keeps the product small: at most 4096 * 4096
            // * 3 = 50331648 bytes.
            if (!power_of_two(rec.width) || !power_of_two(rec.height) || rec.width > 4096 || rec.height > 4096)
                return fail("image size " + std::to_string(rec.width) + "x" + std::to_string(rec.height) + " is not two powers of two from 2 to 4096");
            const std::size_t n = static_cast<std::size_t>(rec.width) * rec.height * 3;
            if (!r.have(n)) return fail("image data cut short");
            r.pos += n;
        } else {
            return fail("unknown tag \"" + t + "\" (expected RPT, RTR, RVX, RTX, RCP, RCR, TEX or ENV)");
        }
        // Reached only when the whole payload lies inside the file, with pos now at the next
        // record's name.
        records.push_back(rec);
    }
    return true;
}
