// Metaball skin, 128x128, tiles: glossy sapphire beads, four by four in staggered rows,
// seen from above under one soft key light and a cool sky: one hue family from deep
// blue to cyan, each bead with one clean white highlight. The metaballs read it at the
// pixel's place bent by the field's slope, so at their rims it reads as curved glass.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <64, 64, -400> look_at <64, 64, 0> right <128, 0, 0> up <0, 128, 0> }
background { rgb <0.01, 0.02, 0.06> }
light_source { <-200, -260, -400> rgb 1.45 }
light_source { <300, 200, -300> rgb <0.10, 0.25, 0.45> shadowless }
#declare S = seed(64);
#macro Glass(T)
  texture {
    pigment { gradient z color_map { [0 rgb <0.10 + 0.25 * T, 0.50 - 0.25 * T, 0.95>] [1 rgb <0.02 + 0.10 * T, 0.06, 0.32>] }
              scale 16 translate -16 * z }
    finish { ambient 0.12 diffuse 0.75 specular 0.9 roughness 0.003 phong 0.35 phong_size 40 } }
#end
#declare J = -1;
#while (J <= 4)
  #declare I = -1;
  #while (I <= 4)
    // the hue and size of a bead depend on its place in the tile only, so copies match
    #declare K = mod(I + 4, 4) + 4 * mod(J + 4, 4);
    #declare T = mod(K * 7, 16) / 15;
    #declare R = 13.5 + 2.2 * mod(K * 5, 3) / 2;
    sphere { 0, R scale <1, 1, 0.8> Glass(T) translate <32 * I + 16 + 16 * mod(J + 4, 2), 32 * J + 16, 0> }
    #declare I = I + 1;
  #end
  #declare J = J + 1;
#end
plane { z, 2 pigment { rgb <0.02, 0.04, 0.14> } finish { ambient 1 diffuse 0 } }
