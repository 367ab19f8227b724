// The boat's texture atlas, 256x256, with its light baked in (the engine draws the boat
// textured and unlit). Atlas texels as scene units, x right, y down, seen from above
// under a sun from the upper left. Hull planks in rows 0..127 (the white top strake,
// which the rail carries, in rows 0..10; the gunwale at row 12, the keel at row 127);
// the deck, planks along the boat, in 0..127 x 128..255 (stern at row 130, bow at row
// 254), with the cockpit well, the cabin's shadow, the mast step and a fore hatch where
// they stand; the cabin's walls in 128..191 x 128..159, varnished spars in 128..191 x
// 160..191, the cambered roof in 192..255 x 128..191 (across the camber along the
// columns, along the boat down the rows); the sail cloth in 128..255 x 192..255 (foot
// at the bottom, the boom along x).
#version 3.7;
global_settings { assumed_gamma 1.0 }
// The camera looks at the atlas from the front; the scene is built with y down, as
// texels are, and mirrored into the camera's y up as a whole, lights included.
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
// The pond is soft and cool: the whole atlas is seen through a slightly cool, dimming
// glass, so that the boat sits in the scene's light instead of glaring on it.
plane { z, -400 pigment { rgbf <0.78, 0.82, 0.86, 1> } finish { ambient 0 diffuse 0 } no_shadow }
union {
light_source { <-300, -400, -500> rgb 1.15 parallel point_at <128, 128, 0> }
light_source { <128, 128, -1000> rgb 0.3 parallel point_at <128, 128, 0> shadowless }
#declare Wood = function(x, y, s) { 0.5 + 0.25 * sin(0.9 * x + 3 * sin(0.07 * y + s) + s) + 0.25 * sin(0.21 * y + 1.7 * sin(0.5 * x + s)) }
// Hull: planks one above another, each a rounded strip; white top strake, red wale,
// blue planking, red antifouling below the waterline; darker toward the keel.
#declare P = 0;
#while (P < 12)
  #declare Y0 = 11 * P;
  #declare C = (P < 1 ? <0.92, 0.90, 0.84> : (P < 2 ? <0.10, 0.17, 0.42> : (P < 8 ? <0.84, 0.20, 0.13> : <0.12, 0.14, 0.22>)));
  #declare Shade = 1.0 - 0.35 * P / 11;
  box { <-5, Y0 + 0.6, -3>, <261, Y0 + 10.4, 0>
    texture { pigment { function { Wood(x, y, P) } color_map { [0 rgb C * 0.82 * Shade] [1 rgb C * 1.05 * Shade] } }
              finish { ambient 0.25 diffuse 0.8 specular 0.3 roughness 0.03 } } }
  #declare P = P + 1;
#end
box { <-5, 0, 0>, <261, 128, 1> pigment { rgb 0.05 } finish { ambient 1 diffuse 0 } }
// Deck planks along the boat (x across the atlas is across the boat)
#declare P = 0;
#while (P < 14)
  #declare X0 = 9 * P;
  box { <X0 + 0.5, 128, -2.5>, <X0 + 8.5, 256, 0>
    texture { pigment { function { Wood(y * 0.35, x * 3, P * 1.7) } color_map { [0 rgb <0.68, 0.50, 0.30>] [1 rgb <0.90, 0.72, 0.46>] } }
              finish { ambient 0.25 diffuse 0.85 } } }
  #declare P = P + 1;
#end
box { <0, 128, 0>, <128, 256, 1> pigment { rgb <0.12, 0.08, 0.04> } finish { ambient 1 diffuse 0 } }
// butt joints, staggered
#declare P = 0;
#while (P < 14)
  #declare J = mod(P * 37, 96);
  #while (J < 128)
    box { <9 * P + 0.5, 128 + J, -2.6>, <9 * P + 8.5, 128.8 + J, 0> pigment { rgb 0.12 } finish { ambient 0.5 diffuse 0.5 } }
    #declare J = J + 96;
  #end
  #declare P = P + 1;
#end
// The cockpit well aft of the cabin (rows 138..157): a dark floor of gratings between
// two lit benches, its forward part in the cabin's shade.
box { <34, 138, -2.8>, <94, 157.5, -2.6> pigment { rgb <0.20, 0.13, 0.07> } finish { ambient 0.4 diffuse 0.5 } }
#declare K = 0;
#while (K < 10)
  box { <46 + 3.6 * K, 140, -3.0>, <47.6 + 3.6 * K, 155.5, -2.8> pigment { rgb <0.36, 0.25, 0.14> } finish { ambient 0.4 diffuse 0.6 } }
  #declare K = K + 1;
#end
box { <35, 139, -6>, <44, 157, -2.6> pigment { rgb <0.70, 0.52, 0.30> } finish { ambient 0.3 diffuse 0.8 } }
box { <84, 139, -6>, <93, 157, -2.6> pigment { rgb <0.70, 0.52, 0.30> } finish { ambient 0.3 diffuse 0.8 } }
// a stand-in that casts the cabin's shadow on the deck (the cabin stands over rows
// 159..195 and columns 28..100), the mast step at row 202, a fore hatch at rows 216..230
box { <28, 159, -16>, <100, 195, -2> pigment { rgb <0.85, 0.8, 0.7> } finish { ambient 0.3 diffuse 0.7 } }
cylinder { <64, 202, -2>, <64, 202, -3.2>, 3.2 pigment { rgb <0.25, 0.16, 0.08> } finish { ambient 0.3 diffuse 0.8 } }
box { <50, 216, -4>, <78, 230, -2> texture { pigment { rgb <0.62, 0.45, 0.26> } finish { ambient 0.3 diffuse 0.8 specular 0.3 } } }
box { <53, 219, -4.4>, <75, 227, -4> pigment { rgbf <0.55, 0.75, 0.85, 0.3> } finish { ambient 0.4 diffuse 0.5 specular 0.8 roughness 0.01 } }
// a darker rim along the gunwales (the bulwarks' shade)
box { <0, 128, -0.2>, <4, 256, 0> pigment { rgbf <0.3, 0.2, 0.1, 0.4> } finish { ambient 0.5 diffuse 0.3 } }
box { <124, 128, -0.2>, <128, 256, 0> pigment { rgbf <0.3, 0.2, 0.1, 0.4> } finish { ambient 0.5 diffuse 0.3 } }
// Cabin walls (rows 130 at the roof to 158 at the deck): cream boards with a darker
// foot, brass-rimmed portholes along the middle.
box { <128, 128, 0>, <192, 160, 1> pigment { gradient y color_map { [0 rgb <0.86, 0.82, 0.72>] [0.92 rgb <0.86, 0.82, 0.72>] [0.93 rgb <0.6, 0.55, 0.45>] [1 rgb <0.6, 0.55, 0.45>] } scale 5 }
  finish { ambient 0.3 diffuse 0.75 } }
box { <128, 154, -0.2>, <192, 160, 0> pigment { rgb <0.45, 0.30, 0.18> } finish { ambient 0.3 diffuse 0.7 } }
#declare K = 0;
#while (K < 4)
  torus { 3.4, 1.1 rotate 90 * x translate <136 + 16 * K, 143, -0.5> pigment { rgb <0.75, 0.55, 0.2> } finish { ambient 0.3 diffuse 0.7 specular 0.7 roughness 0.02 } }
  sphere { <136 + 16 * K, 143, 0>, 2.8 scale <1, 1, 0.4> pigment { rgb <0.15, 0.30, 0.45> } finish { ambient 0.2 diffuse 0.6 specular 0.9 roughness 0.005 } }
  #declare K = K + 1;
#end
// Spars: varnished wood, each of four faces a 16-texel column lit to its own degree.
#declare K = 0;
#while (K < 4)
  box { <128 + 16 * K, 160, 0>, <144 + 16 * K, 192, 1>
    texture { pigment { function { Wood(x * 0.5, y * 2, K) } color_map { [0 rgb <0.55, 0.36, 0.17> * (1.15 - 0.15 * K)] [1 rgb <0.78, 0.55, 0.30> * (1.15 - 0.15 * K)] } }
              finish { ambient 1 diffuse 0 } } }
  #declare K = K + 1;
#end
// Roof: cream canvas over a camber, lit along its crown and toward the sun's side,
// shaded at both eaves, with faint seams along the boat and a hatch at its forward end.
box { <192, 128, 0>, <256, 192, 1>
  texture { pigment { function { max(0, 1 - pow(abs(x - 221) / 33, 1.6)) } color_map { [0 rgb <0.50, 0.47, 0.40>] [0.7 rgb <0.86, 0.83, 0.74>] [1 rgb <0.98, 0.96, 0.88>] } }
            finish { ambient 1 diffuse 0 } }
  texture { pigment { gradient x color_map { [0 rgbt 1] [0.85 rgbt 1] [1 rgbt <0.45, 0.40, 0.32, 0.55>] } scale 10 translate 194 * x } finish { ambient 1 diffuse 0 } } }
box { <212, 174, -2>, <232, 188, 0> texture { pigment { rgb <0.62, 0.45, 0.26> } finish { ambient 0.3 diffuse 0.8 specular 0.3 } } }
// Sail: cream canvas in vertical cloths, bellied (lighter in the middle, shaded at the
// luff and the leech), a red band across, the boom's shadow at the foot.
#declare Sail = function(x, y) { sin(pi * (x - 128) / 128) }
box { <128, 192, 0>, <256, 256, 1>
  texture { pigment { function { Sail(x, y) } color_map { [0 rgb <0.55, 0.52, 0.44>] [0.6 rgb <0.86, 0.83, 0.72>] [1 rgb <0.96, 0.93, 0.82>] } }
            finish { ambient 1 diffuse 0 } }
  texture { pigment { gradient x color_map { [0 rgbt <0.5, 0.45, 0.35, 0.3>] [0.08 rgbt <1, 1, 1, 1>] [1 rgbt <1, 1, 1, 1>] } scale 12 } finish { ambient 1 diffuse 0 } }
  texture { pigment { gradient y color_map { [0 rgbt 1] [0.48 rgbt 1] [0.49 rgbt <0.75, 0.16, 0.14, 0.05>] [0.63 rgbt <0.75, 0.16, 0.14, 0.05>] [0.64 rgbt 1] [1 rgbt 1] } scale 64 translate 192 * y }
            finish { ambient 1 diffuse 0 } }
  texture { pigment { gradient y color_map { [0 rgbt 1] [0.9 rgbt 1] [1 rgbt <0.2, 0.18, 0.14, 0.4>] } scale 64 translate 192 * y } finish { ambient 1 diffuse 0 } }
}
  scale <1, -1, 1> translate 256 * y
}
