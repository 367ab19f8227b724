// Ray-cast tunnel wall, 256x256, one plane: columns run along the tunnel, rows round
// it. Polished pipes and cables of several gauges run the length of the tunnel over a
// dark trough, held every 64 texels by broad clamp bands, lit from one side. The effect
// shifts every row sideways by a wave that moves each frame, so only features that vary
// along a row move: the pipes keep their place and stay crisp, and the bands ramp
// softly (datagen blurs along the rows) so that the wave bends them without boiling.
// Bright overall, since two samples of the halved wall texture are subtracted from it.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0.06 }
light_source { <-200, 500, -600> rgb 0.95 parallel point_at <128, 128, 0> }
light_source { <128, 128, -1000> rgb 0.35 parallel point_at <128, 128, 0> }
#declare Chrome = texture { pigment { rgb 0.97 } finish { ambient 0.05 diffuse 0.8 specular 0.6 roughness 0.015 } }
#declare Steel = texture { pigment { rgb 0.8 } finish { ambient 0.05 diffuse 0.85 specular 0.35 roughness 0.03 } }
// One half-turn of the wall; the other half is its mirror image in the tunnel.
#macro Run(Y, R, Tex)
  #local K = -1;
  #while (K <= 1)
    cylinder { <-20, Y + 256 * K, 0>, <276, Y + 256 * K, 0>, R texture { Tex } }
    #if (R > 10)
      // a dark seam and a bright bead along the big pipes, crisp lines for close views
      cylinder { <-20, Y + 256 * K + 0.45 * R, -0.9 * R>, <276, Y + 256 * K + 0.45 * R, -0.9 * R>, 1.2 pigment { rgb 0.1 } finish { ambient 0.1 diffuse 0.3 } }
      cylinder { <-20, Y + 256 * K - 0.55 * R, -0.85 * R>, <276, Y + 256 * K - 0.55 * R, -0.85 * R>, 1.4 texture { Chrome } }
    #end
    #local K = K + 1;
  #end
#end
Run(22, 17, Chrome)
Run(49, 6, Steel)
Run(62, 6, Steel)
Run(75, 6, Steel)
Run(104, 13, Chrome)
Run(150, 17, Chrome)
Run(177, 6, Steel)
Run(190, 6, Steel)
Run(220, 12, Chrome)
Run(243, 5, Steel)
// clamp bands across the pipes
#declare I = -1;
#while (I <= 4)
  box { <64 * I + 26, -20, -22>, <64 * I + 38, 276, -8> texture { pigment { rgb 0.75 } finish { ambient 0.06 diffuse 0.8 specular 0.3 roughness 0.04 } } }
  #declare I = I + 1;
#end
plane { z, 0 pigment { rgb 0.25 } finish { ambient 0.15 diffuse 0.5 } }
