// Metaball skin, 128x128, tiles: big glossy sapphire beads, two by two in staggered
// rows, seen from above under one key light and a cool fill: one hue family from deep
// blue to violet, each bead shading from a hot white highlight to a dark rim, so the
// skin reads as round volumes rather than a fine honeycomb. The metaballs read it at
// the pixel's place bent by the field's slope, so at their rims it reads as curved
// glass. The lights are parallel: a point light would shade the copies of a bead on
// opposite edges of the tile differently and leave a seam.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <64, 64, -400> look_at <64, 64, 0> right <128, 0, 0> up <0, 128, 0> }
background { rgb <0.01, 0.02, 0.06> }
light_source { <-200, 260, -400> rgb 1.3 parallel point_at <0, 0, 0> }
light_source { <300, -200, -300> rgb <0.10, 0.25, 0.55> shadowless parallel point_at <0, 0, 0> }
#macro Glass(T)
  texture {
    pigment { gradient z color_map { [0 rgb <0.10 + 0.20 * T, 0.45 - 0.2 * T, 0.95>] [1 rgb <0.02 + 0.08 * T, 0.05, 0.30>] }
              scale 30 translate -30 * z }
    finish { ambient 0.10 diffuse 0.8 specular 1.0 roughness 0.002 phong 0.5 phong_size 60 reflection { 0.05 0.5 fresnel } } }
#end
#declare J = -1;
#while (J <= 2)
  #declare I = -1;
  #while (I <= 2)
    // the hue of a bead depends on its place in the tile only, so copies match
    #declare K = mod(I + 2, 2) + 2 * mod(J + 2, 2);
    #declare T = mod(K * 3, 4) / 3;
    sphere { 0, 30 scale <1, 1, 0.85> Glass(T) translate <64 * I + 32 + 32 * mod(J + 2, 2), 64 * J + 32, 0> }
    #declare I = I + 1;
  #end
  #declare J = J + 1;
#end
plane { z, 2 pigment { rgb <0.02, 0.04, 0.14> } finish { ambient 1 diffuse 0 } }
