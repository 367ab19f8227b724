// Scene script (.OS) reader: turns the loose records of a universe's archive into
// numbered objects and the camera's key tracks. Every reference must name a record
// the archive holds; the bindings are checked against each other once the whole
// script is read, because a later block may rewrite a shared triangle array.
#include "engine3d/script.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine3d/archive.h"
#include "engine3d/draw.h"
#include "platform/files/data_file.h"
#include "video/vesa.h"

// Does not return, and callers rely on that: they go on to use the value they have just tested.
// Mode 3 is the standard text mode, set first so that the message can be read. msg is used only
// when errorno is 3.
void qbxerrormsg(int errorno, const char* msg) {
    biosvbesetmode(3);
    std::printf("-- qbx DemoSystem Error:\n");
    if (errorno == 1)
        std::printf(" * File decompression failed\n");
    else if (errorno == 2)
        std::printf(" * Vesa mode not found\n");
    else if (errorno == 3)
        std::fputs(msg, stdout);
    std::fflush(stdout);
    std::exit(1);
}

void scene_fatal(const char* file, const std::string& cause) {
    // The block keeps a script line's own line feed; the stderr line is one line.
    std::string line;
    for (char c : cause)
        if (c != '\n') line += c;
    data_file_complain(file, line);
    qbxerrormsg(3, (std::string(file) + " : " + cause).c_str());
}

void get_object_name(const char* objline, char* nome) {
    // Skips the word OBJECT, so the line must hold at least those six characters, which run checks
    // before calling. "OBJECT  CUBE" gives "CUBE"; spaces inside the name are kept and anything
    // past 15 characters is cut.
    const char* p = objline + 6;
    while (*p == ' ') p++;
    int n = 0;
    while (n < object_name_size - 1 && p[n] != '\n' && p[n] != '\0') {
        nome[n] = p[n];
        n++;
    }
    nome[n] = '\0';
}

// Returns 0 for a match and -1 otherwise, ignoring case. The comparison ends at the dot of s1, so
// the extension plays no part; callers use it to choose the table instead. The line feed after a
// script reference is therefore never reached when the name has an extension.
int comp_names(const char* s1, const char* s2) {
    for (int i = 0; s1[i] != '.' && s1[i] != '\0'; i++)
        if (std::toupper(static_cast<unsigned char>(s1[i])) != std::toupper(static_cast<unsigned char>(s2[i])))
            return -1;   // also stops at the end of the shorter entry name
    return 0;
}

namespace {

constexpr int line_size = 100;
// The largest real script is under a kilobyte.
constexpr int64_t max_script_bytes = 1 << 20;

// What each object was bound to, for the consistency checks after the last block.
struct binding {
    // These point at names inside the universe's resource tables and are not owned. Null means
    // that no such record was bound.
    const char* rpt = nullptr;
    const char* rtr = nullptr;
    const char* rvx = nullptr;
    // -1 means that no track was bound, which differs from a bound track with 0 slots.
    int keypos_slots = -1, keyrot_slots = -1;
};

struct reader {
    TUNIVERSE* univ;
    std::FILE* f;
    char line[line_size];
    binding bound[max_objects];
    binding camera_bound;

    [[noreturn]] void fatal(const std::string& what) { scene_fatal(univ->nomefileos, what); }

    // One line of at most 99 characters with its line feed, CR before LF dropped,
    // upper-cased. False when nothing was left to read (the buffer is then empty).
    bool next_line() {
        // A longer line is not lost: the rest comes back from the next call as if it were a new
        // line.
        int n = 0;
        int c;
        while (n < line_size - 1 && (c = std::getc(f)) != EOF) {
            if (c == '\r') {
                // Looks one character ahead. A CR that stands alone stays in the line, and the
                // character after it is pushed back to be read next.
                int d = std::getc(f);
                if (d == '\n') c = '\n';
                else if (d != EOF) std::ungetc(d, f);
            }
            line[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        line[n] = '\0';
        if (n == 0) return false;
        for (int i = 0; i < n; i++) line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        return true;
    }

    // EOF is reached only once a read has found no more bytes, as with stdio's feof.
    bool at_end() { return std::feof(f) != 0; }

    template <typename RIS>
    RIS* find(RIS* table, int count) {
        RIS* hit = nullptr;
        for (int i = 0; i < count; i++)
            if (comp_names(line, table[i].nomefile) == 0) hit = &table[i];
        if (hit == nullptr) fatal(std::string("FileName ") + line + " not in " + univ->nomefiledat);
        return hit;
    }

    void block_line_read(const char* nome) {
        if (!next_line())
            fatal(std::string("Block ") + nome + " reaches the end of the file without END");
    }

    // The comparisons can use capitals because next_line has already upper-cased the line. Any
    // other extension is ignored.
    void bind_camera_keys(const char* ext) {
        TCAMERA& cam = univ->camera;
        if (std::strcmp(ext, "RCP") == 0) {
            TRISKEYPOS* e = find(univ->riskeypos, univ->num_riskeypos);
            // Both track kinds write total_key, so it holds the length of whichever was read last.
            // The separate counts in camera_bound are what let check_tracks compare the two.
            cam.total_key = e->total_key;
            cam.cur_key = 0;
            cam.keypos = e->keypos;
            camera_bound.keypos_slots = e->total_key;
        } else if (std::strcmp(ext, "RCR") == 0) {
            TRISKEYROT* e = find(univ->riskeyrot, univ->num_riskeyrot);
            cam.total_key = e->total_key;
            cam.cur_key = 0;
            cam.keyrot = e->keyrot;
            camera_bound.keyrot_slots = e->total_key;
        }
    }

    void object_reference(TOBJECT* obj, binding& b, const char* ext) {
        if (std::strcmp(ext, "RPT") == 0) {
            TRISVERTEX3D* e = find(univ->risvertex3d, univ->num_risvertex3d);
            obj->vertex3d = e->vertex3d;
            obj->num_vertex = e->num_vertex;
            obj->vertex2d = e->num_vertex > 0
                ? static_cast<TVERTEX2D*>(std::calloc(static_cast<size_t>(e->num_vertex), sizeof(TVERTEX2D)))
                : nullptr;
            if (e->num_vertex > 0 && obj->vertex2d == nullptr) fatal("Not enough memory for " + std::string(line));
            b.rpt = e->nomefile;
        } else if (std::strcmp(ext, "RTR") == 0) {
            TRISTRIA* e = find(univ->ristria, univ->num_ristria);
            obj->tria = e->tria;
            obj->num_tria = e->num_tria;
            b.rtr = e->nomefile;
        } else if (std::strcmp(ext, "RVX") == 0) {
            TRISVXVERTEX* e = find(univ->risvxvertex, univ->num_risvxvertex);
            obj->vxvertex = e->vxvertex;
            obj->num_vxvertex = e->num_vxvertex;
            b.rvx = e->nomefile;
        } else if (std::strcmp(ext, "RTX") == 0) {
            if (obj->num_tria <= 0)
                fatal(std::string("The RTX File ") + line + " MUST be defined After his RTR");
            TRISTXVERTEX* e = find(univ->ristxvertex, univ->num_ristxvertex);
            if (e->num_tria < obj->num_tria)
                fatal(std::string("The RTX File ") + line + " holds fewer triangles than " + b.rtr + " in " +
                      univ->nomefiledat);
            for (int t = 0; t < obj->num_tria; t++) {
                obj->tria[t].txv1 = e->txvertex[t].txv1;
                obj->tria[t].txv2 = e->txvertex[t].txv2;
                obj->tria[t].txv3 = e->txvertex[t].txv3;
            }
        } else if (std::strcmp(ext, "TEX") == 0) {
            TRISTEXTURE* e = find(univ->ristexture, univ->num_ristexture);
            obj->texture = e->texture;
            obj->texwidth = e->texwidth;
            obj->texheight = e->texheight;
            obj->texwidthbits = e->texwidthbits;
            obj->texheightbits = e->texheightbits;
        } else if (std::strcmp(ext, "ENV") == 0) {
            TRISENVMAP* e = find(univ->risenvmap, univ->num_risenvmap);
            obj->envmap = e->envmap;
            obj->envwidth = e->envwidth;
            obj->envheight = e->envheight;
            obj->envwidthbits = e->envwidthbits;
            obj->envheightbits = e->envheightbits;
        } else if (std::strcmp(ext, "RCP") == 0) {
            TRISKEYPOS* e = find(univ->riskeypos, univ->num_riskeypos);
            obj->total_key = e->total_key;
            obj->cur_key = 0;
            obj->keypos = e->keypos;
            b.keypos_slots = e->total_key;
        } else if (std::strcmp(ext, "RCR") == 0) {
            TRISKEYROT* e = find(univ->riskeyrot, univ->num_riskeyrot);
            obj->total_key = e->total_key;
            obj->cur_key = 0;
            obj->keyrot = e->keyrot;
            b.keyrot_slots = e->total_key;
        }
    }

    // Expects the block's first line to be in the buffer already, and leaves with the END line
    // still there. A block whose first line is END is valid and binds nothing.
    void object_block(TOBJECT* obj, binding& b) {
        while (std::strncmp(line, "END", 3) != 0) {
            if (line[0] == '*') {
                // Options match by prefix and only ever set a flag, so several may be combined in
                // any order.
                if (std::strncmp(line, "*TEXTURE", 8) == 0) obj->rt_texture = 1;
                if (std::strncmp(line, "*ENVMAP", 7) == 0) obj->rt_env = 1;
                if (std::strncmp(line, "*GOURAUD", 8) == 0) obj->rt_gouraud = 1;
                if (std::strncmp(line, "*DEPTH", 6) == 0) obj->rt_depth = 1;
                if (std::strncmp(line, "*FLAT", 5) == 0) obj->rt_flat = 1;
                if (std::strncmp(line, "*WIRE", 5) == 0) obj->rt_wire = 1;
            } else {
                char ext[4];
                get_file_ext(line, ext);
                object_reference(obj, b, ext);
            }
            block_line_read(obj->nome);
        }
    }

    // Follows the same reading pattern as object_block, but has no options: a line starting with *
    // is handled like a reference.
    void camera_block(const char* nome) {
        while (std::strncmp(line, "END", 3) != 0) {
            char ext[4];
            get_file_ext(line, ext);
            bind_camera_keys(ext);
            block_line_read(nome);
        }
    }

    // A key slot is applied from both tracks, so they must be the same length.
    void check_tracks(const binding& b, const char* who) {
        if (b.keypos_slots >= 0 && b.keyrot_slots >= 0 && b.keypos_slots != b.keyrot_slots)
            fatal(std::string("The key tracks of ") + who + " have different lengths in " + univ->nomefiledat);
    }

    // With n = 0 every index fails, so a triangle can never pass against an array that was not
    // bound.
    static bool in_range(int i, int n) { return i >= 0 && i < n; }

    // Triangle corners must name existing vertices, and, for a textured object,
    // existing texture vertices; the texture itself must be there to be drawn.
    void check_object(const TOBJECT* obj, const binding& b) {
        check_tracks(b, obj->nome);
        for (int t = 0; t < obj->num_tria; t++) {
            const TTRIA& tr = obj->tria[t];
            if (!in_range(tr.v1, obj->num_vertex) || !in_range(tr.v2, obj->num_vertex) ||
                !in_range(tr.v3, obj->num_vertex))
                fatal(std::string("Object ") + obj->nome + " : " + b.rtr + " names a vertex not in " +
                      (b.rpt ? b.rpt : "any RPT") + " of " + univ->nomefiledat);
        }
        if (!obj->rt_texture) return;
        if (obj->texture == nullptr)
            fatal(std::string("Object ") + obj->nome + " is textured without a TEX from " + univ->nomefiledat);
        for (int t = 0; t < obj->num_tria; t++) {
            const TTRIA& tr = obj->tria[t];
            if (!in_range(tr.txv1, obj->num_vxvertex) || !in_range(tr.txv2, obj->num_vxvertex) ||
                !in_range(tr.txv3, obj->num_vxvertex))
                fatal(std::string("Object ") + obj->nome + " : the RTX of " + b.rtr +
                      " names a texture vertex not in " + (b.rvx ? b.rvx : "any RVX") + " of " +
                      univ->nomefiledat);
        }
    }

    void run() {
        for (;;) {
            if (at_end()) return;
            next_line();
            while (std::strncmp(line, "OBJECT", 6) != 0) {
                if (at_end()) return;
                next_line();
                if (at_end()) return;   // a last line without its line feed is not examined
            }
            char nome[object_name_size];
            get_object_name(line, nome);
            bool camera = std::strncmp(nome, "CAMERA", 6) == 0;
            if (!camera && univ->num_object >= max_objects)
                fatal(std::string("Object ") + nome + " is one more than the 300 objects of a scene");
            // The camera's name lands in the next object slot too; a later block overwrites it.
            if (univ->num_object < max_objects) std::memcpy(univ->oggetti[univ->num_object].nome, nome, sizeof nome);
            block_line_read(nome);
            if (camera) {
                camera_block(nome);
            } else {
                int slot = univ->num_object++;
                object_block(&univ->oggetti[slot], bound[slot]);
            }
        }
    }
};

}  // namespace

void carica_oggetti_scena(TUNIVERSE* univ) {
    std::string why;
    // Owned, so that a fatal error that unwinds (the fuzzers' harness) closes it too.
    const data_file f(data_file_open(univ->nomefileos, max_script_bytes, nullptr, why));
    if (!f) scene_fatal(univ->nomefileos, errno == ENOENT ? "File Not Found !" : why);
    const auto r = std::make_unique<reader>();
    r->univ = univ;
    r->f = f.get();
    r->run();
    // Every scene draws at least its first object: a script without one is not a scene.
    if (univ->num_object == 0) r->fatal("No OBJECT in the script");
    for (int i = 0; i < univ->num_object; i++) r->check_object(&univ->oggetti[i], r->bound[i]);
    r->check_tracks(r->camera_bound, "the camera");
}

void check_drawn_object(const TUNIVERSE* univ, int index, bool env_from_scene) {
    if (index < 0 || index >= univ->num_object) return;
    TOBJECT obj = univ->oggetti[index];
    if (env_from_scene) obj.rt_env = 1;
    const std::string who = std::string("Object ") + obj.nome;
    const render_pair pair = render_pair_of(&obj);
    // An unmatched combination would draw with whatever pair the scene before left set.
    if (pair == render_pair::none) scene_fatal(univ->nomefileos, who + " has render flags that choose no drawing routine");
    const bool textured = pair != render_pair::env;
    const bool mapped = pair == render_pair::env || pair == render_pair::texture_env;
    if (textured && obj.texture == nullptr)
        scene_fatal(univ->nomefileos, who + " is textured without a TEX from " + univ->nomefiledat);
    if (textured)
        for (int t = 0; t < obj.num_tria; t++) {
            const TTRIA& tr = obj.tria[t];
            for (int c : {tr.txv1, tr.txv2, tr.txv3})
                if (c < 0 || c >= obj.num_vxvertex)
                    scene_fatal(univ->nomefileos, who + " names a texture vertex its RVX from " + univ->nomefiledat + " lacks");
        }
    if (mapped && !env_from_scene && obj.envmap == nullptr)
        scene_fatal(univ->nomefileos, who + " is environment-mapped without an ENV from " + univ->nomefiledat);
}
