// Building textured meshes for the scene archives: vertices, texture vertices and
// triangles oriented so that their front (corners counter-clockwise about the outward
// normal) faces the viewer, which is the side the engine's back-face test keeps.
#pragma once
#include <cmath>
#include <vector>

#include "dat_format.h"
#include "raster.h"

struct vec3 {
    double x = 0, y = 0, z = 0;
};
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

class mesh_builder {
public:
    int vertex(vec3 p) {
        pos_.push_back(p);
        return static_cast<int>(pos_.size()) - 1;
    }
    // Texture vertex from texel coordinates of a texture `size` texels square.
    int uv(double tx, double ty, int size) {
        mesh_.uvs.push_back({static_cast<int>(std::lround(tx / size * 65536.0)), static_cast<int>(std::lround(ty / size * 65536.0))});
        return static_cast<int>(mesh_.uvs.size()) - 1;
    }
    // A triangle whose front faces along `outward`; its corner order is swapped if need be.
    void tri(int a, int b, int c, int ta, int tb, int tc, vec3 outward) {
        const vec3 n = cross(pos_[b] - pos_[a], pos_[c] - pos_[a]);
        if (dot(n, outward) < 0) {
            std::swap(b, c);
            std::swap(tb, tc);
        }
        mesh_.triangles.push_back({a, b, c});
        mesh_.uv_triangles.push_back({ta, tb, tc});
    }
    // Outward taken from the triangle's centre relative to `centre` (star-shaped solids).
    void tri_from(int a, int b, int c, int ta, int tb, int tc, vec3 centre) {
        const vec3 mid = (pos_[a] + pos_[b] + pos_[c]) * (1.0 / 3.0);
        tri(a, b, c, ta, tb, tc, mid - centre);
    }
    vec3& position(int i) { return pos_[i]; }
    int vertex_count() const { return static_cast<int>(pos_.size()); }
    // Moves vertex `from` to index `to`, shifting nothing else but the swapped pair.
    void swap_vertices(int i, int j) {
        std::swap(pos_[i], pos_[j]);
        for (auto& t : mesh_.triangles)
            for (int* k : {&t.a, &t.b, &t.c}) {
                if (*k == i) *k = j;
                else if (*k == j) *k = i;
            }
    }
    dat_mesh finish() const {
        dat_mesh m = mesh_;
        m.vertices.clear();
        for (const vec3& p : pos_)
            m.vertices.push_back({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), static_cast<int>(std::lround(p.z))});
        return m;
    }

private:
    std::vector<vec3> pos_;
    dat_mesh mesh_;
};

// A canvas as a 3-bytes-per-texel archive image.
inline dat_image to_dat_image(const canvas& c) {
    dat_image img;
    img.width = c.width();
    img.height = c.height();
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const rgb& p = c.at(x, y);
            img.rgb.push_back(to_byte(p.r));
            img.rgb.push_back(to_byte(p.g));
            img.rgb.push_back(to_byte(p.b));
        }
    return img;
}
