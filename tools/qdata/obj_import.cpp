// OBJ reading, polygon triangulation and the rounding to whole engine units.
#include "obj_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "engine3d/records.h"
#include "text_file.h"

namespace {

using vec3 = std::array<double, 3>;

vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The order of the arguments sets the sign of the result, and the plane axes in triangulate_face
// depend on it to keep the winding.
vec3 cross(const vec3& a, const vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct pt {
    double x, y;
};

// Twice the signed area of a, b, c: positive when they turn counter-clockwise.
double orient(const pt& a, const pt& b, const pt& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// How far a corner may stand off the plane of its face, as a share of the face's size:
// a gently warped quad triangulates well either way, a folded polygon does not.
constexpr double flatness = 0.1;

// Corners are numbered from 1 in messages, in the order the face lists them.
std::string corner(int i) { return "corner " + std::to_string(i + 1); }

// Throws without a position, because the geometry code does not know the file. read_obj catches it
// and adds path and line.
[[noreturn]] void not_simple(const std::string& why) {
    throw std::invalid_argument("the face is not a simple polygon: " + why);
}

}  // namespace

// Splits a polygon into triangles given as indices into p, in the turn of the face. It drops
// repeated corners, checks flatness, projects onto the plane, refuses crossing edges and then
// clips ears. A face without area gives an empty list; a folded or self-crossing one throws
// std::invalid_argument.
std::vector<std::array<int, 3>> triangulate_face(const std::vector<vec3>& p) {
    // Holds indices into p without consecutive repeats, the closing one included: corners A A B C
    // A leave 0, 2, 3.
    std::vector<int> ring;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (ring.empty() || p[i] != p[ring.back()]) ring.push_back(i);
    while (ring.size() > 1 && p[ring.front()] == p[ring.back()]) ring.pop_back();
    const int m = static_cast<int>(ring.size());
    if (m < 3) return {};

    // Newell's normal: its length is twice the area, it points along the winding.
    vec3 n{0, 0, 0}, lo = p[ring[0]], hi = p[ring[0]];
    // The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) sums to (0, 0, 2), twice its area of 1.
    // Using each edge keeps the normal meaningful when some corners are concave or in line.
    for (int i = 0; i < m; ++i) {
        const vec3 &a = p[ring[i]], &b = p[ring[(i + 1) % m]];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], a[k]), hi[k] = std::max(hi[k], a[k]);
    }
    const vec3 span = sub(hi, lo);
    const double size = std::sqrt(dot(span, span)), len = std::sqrt(dot(n, n));
    // Scales with the square of the size, as areas do, so the tests act alike on tiny and huge
    // meshes. A face of size 100 gets 1e-8.
    const double eps = 1e-12 * size * size;   // areas below this count as none
    if (len <= eps) return {};
    // Three points always lie in one plane and cannot cross, so the checks below do not apply.
    if (m == 3) return {{ring[0], ring[1], ring[2]}};
    const vec3 nh{n[0] / len, n[1] / len, n[2] / len};

    vec3 centre{0, 0, 0};
    for (int i : ring)
        for (int k = 0; k < 3; ++k) centre[k] += p[i][k] / m;
    for (int i : ring) {
        // Distance from the plane through the mean of the corners. A face of size 10 may have
        // corners up to 1 unit off.
        const double off = std::abs(dot(sub(p[i], centre), nh));
        if (off > flatness * size)
            throw std::invalid_argument("the face is not flat: " + corner(i) + " stands " + std::to_string(off) +
                                        " off its plane, more than a tenth of the face's size");
    }

    // Plane coordinates with u x v = the normal, so the polygon runs counter-clockwise.
    int axis = 0;
    // Picks the axis least in line with the normal, so the cross product below stays well away
    // from zero length and can be normalised.
    for (int k = 1; k < 3; ++k)
        if (std::abs(nh[k]) < std::abs(nh[axis])) axis = k;
    vec3 e{0, 0, 0};
    e[axis] = 1;
    vec3 u = cross(nh, e);
    const double ul = std::sqrt(dot(u, u));
    u = {u[0] / ul, u[1] / ul, u[2] / ul};
    const vec3 v = cross(nh, u);
    std::vector<pt> q(m);
    // q is indexed by position in ring, not by index in p, so results go back through ring[].
    for (int i = 0; i < m; ++i) q[i] = {dot(p[ring[i]], u), dot(p[ring[i]], v)};
    // Compares coordinates, not indices: a bridge visits the same point under two different
    // corners, and they must count as one.
    auto same = [&](int a, int b) { return p[ring[a]] == p[ring[b]]; };

    // A bridge into a hole runs along one edge in both directions; a polygon that runs
    // along an edge twice the same way, or whose edges cross, winds over itself.
    for (int i = 0; i < m; ++i) {
        const int i2 = (i + 1) % m;
        for (int j = i + 1; j < m; ++j) {
            const int j2 = (j + 1) % m;
            // Matches only two edges with the same direction. The two runs of a bridge go opposite
            // ways, so they pass here and are skipped by the next test.
            if (same(i, j) && same(i2, j2))
                not_simple("it runs from " + corner(ring[i]) + " to " + corner(ring[i2]) + " twice");
            // Edges that meet in a point are neighbours, bridges or touching corners. That is
            // allowed, so only edges with four separate ends are tested for crossing.
            if (same(i, j) || same(i, j2) || same(i2, j) || same(i2, j2)) continue;
            // The edges cross when each has its ends on opposite sides of the other. For
            // (0,0)-(2,2) and (0,2)-(2,0) the values are -4, 4 and 4, -4. An end within eps of the
            // other line does not count as crossing.
            const double d1 = orient(q[j], q[j2], q[i]), d2 = orient(q[j], q[j2], q[i2]);
            const double d3 = orient(q[i], q[i2], q[j]), d4 = orient(q[i], q[i2], q[j2]);
            if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
                not_simple("its edges from " + corner(ring[i]) + " and from " + corner(ring[j]) + " cross");
        }
    }

    // Ear clipping from the second corner on: on a convex polygon every cut is the next
    // triangle of the fan from the first corner.
    std::vector<std::array<int, 3>> out;
    std::vector<int> r(m);
    for (int i = 0; i < m; ++i) r[i] = i;
    // pos stays put after a cut, so the next corner slides into place. A convex pentagon gives 0 1
    // 2, then 0 2 3, and the remainder 0 3 4.
    std::size_t pos = 1, fails = 0;
    while (r.size() > 3) {
        const std::size_t k = r.size();
        // Wraps after the last corner, and also brings pos back into range when the erase
        // shortened r.
        pos %= k;
        const int a = r[(pos + k - 1) % k], b = r[pos], c = r[(pos + 1) % k];
        const double o = orient(q[a], q[b], q[c]);
        bool cut = std::abs(o) <= eps;   // a straight corner or a spike: no area to lose
        // A convex corner is an ear if no other remaining corner lies in its triangle. Reflex
        // corners have a negative o and are passed over.
        if (o > eps) {
            cut = true;
            for (std::size_t j = 0; j < k && cut; ++j) {
                const int t = r[j];
                // A corner at the same point as one of the ear's own would lie on its border and
                // block it, so the doubled corners of a bridge are left out.
                if (t == a || t == b || t == c || same(t, a) || same(t, b) || same(t, c)) continue;
                // The -eps counts points on the border as inside, so a cut cannot run through
                // another corner.
                if (orient(q[a], q[b], q[t]) >= -eps && orient(q[b], q[c], q[t]) >= -eps && orient(q[c], q[a], q[t]) >= -eps)
                    cut = false;
            }
            if (cut) out.push_back({ring[a], ring[b], ring[c]});
        }
        if (cut) {
            // A straight corner is removed here without a triangle. Removing any corner can turn
            // others into ears, so the count of failures starts again.
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(pos));
            fails = 0;
        } else {
            ++pos;
            // After k failures in a row each remaining corner has been tried without a cut, so
            // going on would loop forever.
            if (++fails >= k) {
                double area = 0;
                for (std::size_t j = 0; j < k; ++j) area += orient(q[r[0]], q[r[j]], q[r[(j + 1) % k]]);
                if (std::abs(area) <= eps) return out;   // what is left is flat
                not_simple("no corner can be cut off");
            }
        }
    }
    // The last three corners need no ear test, only a check of their turn. A remainder without
    // area is left out.
    const double o = orient(q[r[0]], q[r[1]], q[r[2]]);
    if (o > eps) out.push_back({ring[r[0]], ring[r[1]], ring[r[2]]});
    else if (o < -eps) not_simple("it turns back on itself");
    return out;
}

namespace {

// Throws runtime_error, unlike not_simple, because the position in the OBJ file is already in the
// text.
[[noreturn]] void fail_at(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// A number as common OBJ readers take it: what strtod reads from the start of the word.
double number(const std::string& tok, const std::string& what, const std::string& file, int line) {
    char* end = nullptr;
    const double v = std::strtod(tok.c_str(), &end);
    if (end == tok.c_str()) fail_at(file, line, what + " \"" + tok + "\" is not a number");
    // strtod accepts words such as "inf" and "nan" and returns infinity on overflow. None of these
    // could be rounded to whole units later.
    if (!std::isfinite(v)) fail_at(file, line, what + " \"" + tok + "\" is not a finite number");
    return v;
}

// An OBJ index: 1-based, or negative counting back from the last element so far.
int obj_index(const std::string& tok, int count, const char* what, const std::string& file, int line) {
    std::size_t used = 0;
    long v = 0;
    try {
        // stol stops at the first character that is no digit, so used is compared with the full
        // length: "3x" is refused. A number too large for long throws and ends in the same
        // message.
        v = std::stol(tok, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != tok.size() || v == 0) fail_at(file, line, std::string("bad ") + what + " index \"" + tok + "\"");
    // With 8 elements so far, 1 gives 0 and -1 gives 7, while 9 and -9 fall outside and are
    // refused. Only elements defined above the face count.
    const long i = v > 0 ? v - 1 : count + v;
    if (i < 0 || i >= count)
        fail_at(file, line, std::string(what) + " index " + tok + " refers to a " + what + " not defined before it (" +
                                std::to_string(count) + " so far)");
    return static_cast<int>(i);
}

const char* const blanks = " \t\v\f";

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    for (std::size_t i = s.find_first_not_of(blanks); i != std::string::npos;) {
        const std::size_t e = s.find_first_of(blanks, i);
        w.push_back(s.substr(i, e == std::string::npos ? std::string::npos : e - i));
        // When the last word reaches the end of the line, e is npos, and searching from there
        // gives npos again, which ends the loop.
        i = s.find_first_not_of(blanks, e);
    }
    return w;
}

std::string counted(long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string file_name(const std::string& path) {
    const std::size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

}  // namespace

// Reads the whole file first, then drops duplicates, checks the limits, scales and rounds the
// vertices and builds the summary. Scaling has to wait because a fit needs the farthest vertex.
// Faults throw with the path, and with the line where one is to blame; lesser matters go into
// warnings.
obj_import read_obj(const std::string& path, obj_size size) {
    const std::vector<std::string> lines = read_text_lines(path);
    const std::string name = file_name(path);
    obj_import res;
    dat_mesh& m = res.mesh;
    std::vector<vec3> pos;
    // Runs parallel to pos, so a coordinate found too large after scaling can still be reported at
    // its own line.
    std::vector<int> pos_line;
    std::vector<std::pair<double, double>> vts;
    bool any_uv = false, any_without_uv = false;
    long colours = 0, normals = 0, segments = 0, points = 0, degenerate = 0;
    std::set<std::string> materials, groups, smoothing;
    std::map<std::string, long> unknown;

    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        std::string text = lines[line - 1];
        text = text.substr(0, text.find('#'));
        const std::vector<std::string> w = words(text);
        if (w.empty()) continue;
        const std::string& kw = w[0];
        // The rest of the line is taken whole, not word by word, so a material called "dark wood"
        // stays one name.
        const std::size_t after = text.find_first_not_of(blanks, text.find(kw) + kw.size());
        const std::string rest = after == std::string::npos ? "" : text.substr(after);
        if (kw == "v") {
            if (w.size() < 4) fail_at(path, line, "a vertex needs three coordinates, x y z; found " + std::to_string(w.size() - 1));
            const char* axes[3] = {"x", "y", "z"};
            vec3 c;
            for (int k = 0; k < 3; ++k) c[k] = number(w[k + 1], std::string(axes[k]) + " coordinate", path, line);
            // x y z w, or x y z r g b as some tools write vertex colours.
            if (w.size() >= 7) ++colours;
            pos.push_back(c);
            pos_line.push_back(line);
        } else if (kw == "vt") {
            if (w.size() < 2) fail_at(path, line, "a texture vertex needs at least u");
            // A lone u is a one-dimensional texture: v = 0.
            double t[2] = {0, 0};
            for (std::size_t k = 0; k < 2 && k + 1 < w.size(); ++k) {
                t[k] = number(w[k + 1], k == 0 ? "u" : "v", path, line);
                // Keeps the 16.16 values made at the end well inside an int: 1000 repeats times
                // 65536 is 65536000.
                if (std::abs(t[k]) > 1000)
                    fail_at(path, line, "texture coordinate " + w[k + 1] + " is beyond the 1000 texture repeats the importer takes");
            }
            vts.push_back({t[0], t[1]});
        } else if (kw == "vn") {
            ++normals;
        } else if (kw == "f") {
            if (w.size() == 1) {
                res.warnings.push_back(path + ":" + std::to_string(line) + ": a face without corners, skipped");
                continue;
            }
            std::vector<int> vi, ti;
            for (std::size_t k = 1; k < w.size(); ++k) {
                const std::string& c = w[k];
                // A corner may read 7, 7/3, 7//2 or 7/3/2. The texture index is read only when
                // something other than a slash follows the first slash, and the normal's index is
                // ignored without a check.
                const std::size_t s1 = c.find('/');
                vi.push_back(obj_index(c.substr(0, s1), static_cast<int>(pos.size()), "vertex", path, line));
                if (s1 != std::string::npos && s1 + 1 < c.size() && c[s1 + 1] != '/') {
                    const std::size_t s2 = c.find('/', s1 + 1);
                    ti.push_back(obj_index(c.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1),
                                           static_cast<int>(vts.size()), "texture vertex", path, line));
                }
            }
            if (vi.size() < 3) fail_at(path, line, "a face needs at least three corners, found " + std::to_string(vi.size()));
            // vi and ti are used with the same corner numbers below, so they must have equal
            // length or ti must be empty.
            if (!ti.empty() && ti.size() != vi.size()) fail_at(path, line, "texture indices on some corners only");
            // A polygon of n corners makes up to n - 2 triangles. Testing this first also spares
            // triangulate_face from comparing each pair of edges of a huge face.
            if (vi.size() - 2 > static_cast<std::size_t>(max_radix_triangles))
                fail_at(path, line, "a face of " + std::to_string(vi.size()) + " corners makes more triangles than an object holds");
            (ti.empty() ? any_without_uv : any_uv) = true;
            std::vector<vec3> corners;
            for (int i : vi) corners.push_back(pos[i]);
            std::vector<std::array<int, 3>> tris;
            try {
                tris = triangulate_face(corners);
            } catch (const std::invalid_argument& e) {
                fail_at(path, line, e.what());
            }
            // The shortfall from n - 2 covers repeated, straight and areless corners: a quad with
            // one corner repeated yields one triangle and counts one as degenerate.
            degenerate += static_cast<long>(vi.size() - 2 - tris.size());
            for (const auto& t : tris) {
                // The triangle's numbers are corners of this face, and vi turns them into vertices
                // of the file, as ti does for the texture.
                m.triangles.push_back({vi[t[0]], vi[t[1]], vi[t[2]]});
                if (!ti.empty()) m.uv_triangles.push_back({ti[t[0]], ti[t[1]], ti[t[2]]});
            }
        } else if (kw == "l") {
            ++segments;
        } else if (kw == "p") {
            ++points;
        } else if (kw == "s") {
            // "off" and "0" end smoothing and name no group, so they are not counted.
            if (rest != "off" && rest != "0") smoothing.insert(rest);
        } else if (kw == "usemtl") {
            materials.insert(rest);
        } else if (kw == "g" || kw == "o") {
            groups.insert(rest);
        } else if (kw != "mtllib") {
            ++unknown[kw];
        }
    }
    if (pos.empty()) throw std::runtime_error(path + ": no vertices");
    // Lines, points and faces without area leave the mesh empty, so the message says which of
    // these the file did contain.
    if (m.triangles.empty()) {
        std::string why = path + ": no faces";
        if (segments + points > 0)
            why += " (only " + (segments ? counted(segments, "line element", "line elements") : "") + (segments && points ? " and " : "") +
                   (points ? counted(points, "point element", "point elements") : "") + ", which the engine does not draw)";
        else if (degenerate > 0)
            why += " with any area";
        throw std::runtime_error(why);
    }

    // With mixed faces uv_triangles is shorter than triangles, and the two no longer match by
    // index. Clearing the flag makes the next step drop the whole list.
    if (any_uv && any_without_uv) {
        res.warnings.push_back(path + ": some faces have texture coordinates and some do not, so none are kept: "
                               "fine for an *ENVMAP object, a *TEXTURE object needs vt on every face");
        any_uv = false;
    }
    if (!any_uv) m.uv_triangles.clear();

    // The same corners in the same turn drawn twice: keep the first. The reverse turn is
    // the other side of a two-sided sheet and stays.
    long duplicates = 0;
    {
        std::set<std::tuple<int, int, int>> seen;
        std::vector<dat_tri> tris, uvt;
        for (std::size_t t = 0; t < m.triangles.size(); ++t) {
            // Turns the smallest index to the front to get a key that keeps the direction: 5 2 9
            // becomes 2 9 5, while the reverse 9 2 5 becomes 2 5 9 and stays distinct.
            dat_tri d = m.triangles[t];
            while (d.a > d.b || d.a > d.c) d = {d.b, d.c, d.a};
            if (!seen.insert({d.a, d.b, d.c}).second) {
                ++duplicates;
                continue;
            }
            // Stores the triangle as read, not the turned key, so its corners still line up with
            // those in uv_triangles.
            tris.push_back(m.triangles[t]);
            if (any_uv) uvt.push_back(m.uv_triangles[t]);
        }
        m.triangles = tris;
        m.uv_triangles = uvt;
    }
    if (static_cast<int>(pos.size()) > max_object_vertices)
        throw std::runtime_error(path + ": " + std::to_string(pos.size()) + " vertices, an object holds at most " + std::to_string(max_object_vertices));
    // Checked after the duplicates are gone, so a file over the limit can still pass. The vertex
    // limit above counts vertices that no face uses as well.
    if (static_cast<int>(m.triangles.size()) > max_radix_triangles)
        throw std::runtime_error(path + ": " + std::to_string(m.triangles.size()) + " triangles, an object holds at most " + std::to_string(max_radix_triangles));

    double scale = size.value;
    if (size.how == obj_size::fit) {
        double far = 0;
        // Measured from the origin, not from the middle of the mesh. If the farthest vertex is 2.5
        // away, fit 500 gives a scale of 200.
        for (const vec3& c : pos) far = std::max(far, std::sqrt(dot(c, c)));
        if (far == 0) throw std::runtime_error(path + ": every vertex is at the origin, there is nothing to fit");
        scale = size.value / far;
    }
    // Comparing distinct points before and after rounding counts only the merges that rounding
    // causes, not vertices already repeated in the file.
    std::set<vec3> distinct_source;
    std::set<std::tuple<int, int, int>> distinct_rounded;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        int r[3];
        for (int k = 0; k < 3; ++k) {
            const double s = pos[i][k] * scale;
            // Tested before lround, so the rounded value is sure to fit an int.
            if (std::abs(s) > 1e6) fail_at(path, pos_line[i], "coordinate " + std::to_string(s) + " after scaling is beyond the engine's 1000000");
            r[k] = static_cast<int>(std::lround(s));
        }
        // Vertices keep their order and repeats, so the indices in the triangles stay valid.
        m.vertices.push_back({r[0], r[1], r[2]});
        distinct_source.insert(pos[i]);
        distinct_rounded.insert({r[0], r[1], r[2]});
        const double x = r[0], y = r[1], z = r[2];
        // Taken from the rounded coordinates and cut to a whole number: (3, 4, 0) gives 5 and (1,
        // 1, 1) gives 1.
        res.radius = std::max(res.radius, static_cast<int>(std::sqrt(x * x + y * y + z * z)));
    }
    long flattened = 0;
    for (const dat_tri& t : m.triangles) {
        const dat_vertex &a = m.vertices[t.a], &b = m.vertices[t.b], &c = m.vertices[t.c];
        // Edge components reach 2000000 and their products 4e12, too much for 32 bits. In 64 bits
        // the cross product is exact, so comparing it with zero is reliable.
        const int64_t ux = int64_t{b.x} - a.x, uy = int64_t{b.y} - a.y, uz = int64_t{b.z} - a.z;
        const int64_t vx = int64_t{c.x} - a.x, vy = int64_t{c.y} - a.y, vz = int64_t{c.z} - a.z;
        // Flattened triangles are counted for the warning but stay in the mesh.
        if (uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0) ++flattened;
    }
    const long merged = static_cast<long>(distinct_source.size() - distinct_rounded.size());
    if (merged > 0 || flattened > 0)
        res.warnings.push_back(path + ": rounding to whole units merges " + counted(merged, "vertex", "vertices") + " into others and flattens " +
                               std::to_string(flattened) + " of " + counted(static_cast<long>(m.triangles.size()), "triangle", "triangles") +
                               " (radius " + std::to_string(res.radius) + "); make the mesh larger with scale or fit RADIUS");

    // One texture repeat is 65536: u 0.5 becomes 32768, and v 0.25 becomes 49152 after the flip.
    if (any_uv) {
        // OBJ's v runs up from the bottom of the image; the engine's v runs down.
        for (const auto& [tu, tv] : vts) m.uvs.push_back({static_cast<int>(std::lround(tu * 65536.0)), static_cast<int>(std::lround((1.0 - tv) * 65536.0))});
    }

    std::vector<std::string> ignored, removed;
    if (colours) ignored.push_back(counted(colours, "vertex colour", "vertex colours"));
    if (normals) ignored.push_back(counted(normals, "normal", "normals") + " (the engine makes its own)");
    if (!smoothing.empty()) ignored.push_back(counted(static_cast<long>(smoothing.size()), "smoothing group", "smoothing groups"));
    if (segments) ignored.push_back(counted(segments, "line element", "line elements"));
    if (points) ignored.push_back(counted(points, "point element", "point elements"));
    // A single material or group is not reported, since nothing is lost by it.
    if (materials.size() > 1) ignored.push_back(counted(static_cast<long>(materials.size()), "material", "materials") + " (a mesh takes one texture)");
    if (groups.size() > 1) ignored.push_back(counted(static_cast<long>(groups.size()), "group", "groups") + " (merged into one mesh)");
    if (!unknown.empty()) {
        std::string kws;
        long n = 0;
        // The map is sorted, so the keywords are listed in the same order whatever their order in
        // the file.
        for (const auto& [k, c] : unknown) {
            kws += (kws.empty() ? "" : " ") + k;
            n += c;
        }
        ignored.push_back(counted(n, "other statement", "other statements") + " (" + kws + ")");
    }
    if (duplicates) removed.push_back(counted(duplicates, "duplicate triangle", "duplicate triangles"));
    if (degenerate) removed.push_back(counted(degenerate, "degenerate triangle", "degenerate triangles"));
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
        return s;
    };
    // Reads for example "boat.obj: 12 triangles, 8 vertices, radius 500; removed: 1 duplicate
    // triangle". The triangle count is the one after removal.
    res.summary = name + ": " + counted(static_cast<long>(m.triangles.size()), "triangle", "triangles") + ", " +
                  counted(static_cast<long>(m.vertices.size()), "vertex", "vertices") + ", radius " + std::to_string(res.radius);
    if (any_uv) res.summary += ", texture coordinates";
    if (!ignored.empty()) res.summary += "; ignored: " + join(ignored);
    if (!removed.empty()) res.summary += "; removed: " + join(removed);
    return res;
}
