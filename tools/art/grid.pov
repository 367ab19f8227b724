// Ray-cast tunnel grid, 256x256, one plane: pillowed metal panels, two by two, in deep
// dark seams, each with a round porthole lens and a rivet in each corner, lit from one
// side. Broad shapes only (the effect shears and magnifies it through 8x8 blocks), and
// bright (two samples of the halved wall texture, about a hundred together, are
// subtracted from it).
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0.08 }
light_source { <-300, -400, -600> rgb 0.85 parallel point_at <128, 128, 0> }
light_source { <128, 128, -1000> rgb 0.3 parallel point_at <128, 128, 0> }
#declare Metal = texture { pigment { rgb 0.95 } finish { ambient 0.08 diffuse 0.85 specular 0.25 roughness 0.05 } }
#declare Panel = union {
  superellipsoid { <0.4, 0.4> scale <61, 61, 16> }
  // porthole: a dark ring and a bright lens
  torus { 24, 4 rotate 90 * x translate <0, 0, -13> texture { pigment { rgb 0.2 } finish { ambient 0.1 diffuse 0.5 } } }
  sphere { 0, 20 scale <1, 1, 0.35> translate <0, 0, -12.5>
    texture { pigment { rgb 1 } finish { ambient 0.9 diffuse 0.3 specular 0.6 roughness 0.02 } } }
  // a rivet in each corner, broad enough to read through the effect's 8x8 blocks
  #declare C = 0;
  #while (C < 4)
    sphere { 0, 6 scale <1, 1, 0.6> translate <(mod(C, 2) * 2 - 1) * 42, (floor(C / 2) * 2 - 1) * 42, -13.5>
      texture { pigment { rgb 0.9 } finish { ambient 0.08 diffuse 0.85 specular 0.5 roughness 0.02 } } }
    #declare C = C + 1;
  #end
}
#declare J = -1;
#while (J <= 2)
  #declare I = -1;
  #while (I <= 2)
    object { Panel texture { Metal } translate <128 * I + 64, 128 * J + 64, 0> }
    #declare I = I + 1;
  #end
  #declare J = J + 1;
#end
plane { z, 4 pigment { rgb 0.1 } finish { ambient 0.5 diffuse 0.2 } }
