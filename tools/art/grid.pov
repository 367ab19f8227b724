// Ray-cast tunnel wall, 256x256, one plane: columns run along the tunnel, rows round
// it. Polished pipes and cables of several gauges run the length of the tunnel over a
// trough of riveted plates, lit from one side and softly from the front; the big pipes carry a
// rounded bead along their top and a bolted collar every 64 texels, and rounded clamp
// bands cross the whole wall. The effect shifts every row sideways by a wave that moves
// each frame, so only what varies along a row moves: the pipes and beads keep their
// place, collars and bands ride the wave. The close views magnify a texel into a block
// several pixels wide, so nothing is a hairline: broad forms, each shaded through many
// greys. Bright overall, since two samples of the halved wall texture are subtracted.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0.06 }
light_source { <-200, 500, -600> rgb 0.78 parallel point_at <128, 128, 0> }
light_source { <128, 128, -1000> rgb 0.4 parallel point_at <128, 128, 0> }
#declare Chrome = texture { pigment { rgb 0.8 } finish { ambient 0.05 diffuse 0.85 specular 0.4 roughness 0.05 } }
#declare Steel = texture { pigment { rgb 0.72 } finish { ambient 0.05 diffuse 0.85 specular 0.35 roughness 0.03 } }
#declare Bolt = texture { pigment { rgb 0.9 } finish { ambient 0.08 diffuse 0.85 specular 0.7 roughness 0.01 } }
// Everything is placed three times, a tile apart, so the render wraps in both directions.
#macro Wrapped(Obj)
  #local K = -1;
  #while (K <= 1)
    #local L = -1;
    #while (L <= 1)
      object { Obj translate <256 * L, 256 * K, 0> }
      #local L = L + 1;
    #end
    #local K = K + 1;
  #end
#end
// A pipe of radius R along the rows' direction at row Y; the big ones get a rounded
// bead along their top and a collar every 64 texels from column C0.
#macro Pipe(Y, R, Tex, C0)
  Wrapped(cylinder { <-20, Y, 0>, <276, Y, 0>, R texture { Tex } })
  #if (R > 10)
    Wrapped(cylinder { <-20, Y - 0.5 * R, -0.87 * R>, <276, Y - 0.5 * R, -0.87 * R>, 2.4 texture { Chrome } })
    #local I = 0;
    #while (I < 4)
      #local X = C0 + 64 * I;
      Wrapped(union {
        cylinder { <X - 4, Y, 0>, <X + 4, Y, 0>, R + 2.5 }
        cylinder { <X - 5, Y, 0>, <X + 5, Y, 0>, R + 1.2 }
        texture { Steel } })
      Wrapped(sphere { <X, Y + 0.5 * R, -0.95 * (R + 2.5)>, 2.2 texture { Bolt } })
      Wrapped(sphere { <X, Y - 0.5 * R, -0.95 * (R + 2.5)>, 2.2 texture { Bolt } })
      #local I = I + 1;
    #end
  #end
#end
Pipe(22, 17, Chrome, 8)
Pipe(49, 6, Steel, 0)
Pipe(62, 6, Steel, 0)
Pipe(75, 6, Steel, 0)
Pipe(104, 13, Chrome, 40)
Pipe(150, 17, Chrome, 24)
Pipe(177, 6, Steel, 0)
Pipe(190, 6, Steel, 0)
Pipe(220, 12, Chrome, 56)
Pipe(243, 5, Steel, 0)
// rounded clamp bands across the pipes
#declare I = 0;
#while (I < 4)
  Wrapped(cylinder { <64 * I + 32, -20, -12>, <64 * I + 32, 276, -12>, 8 texture { pigment { rgb 0.62 } finish { ambient 0.06 diffuse 0.85 specular 0.3 roughness 0.05 } } })
  #declare I = I + 1;
#end
// rivets along the plates' joints, between the pipes
#declare I = 0;
#while (I < 8)
  #declare J = 0;
  #while (J < 8)
    Wrapped(sphere { <32 * I + 4, 32 * J + 2, 0>, 3 scale <1, 1, 0.7> texture { Bolt } })
    #declare J = J + 1;
  #end
  #declare I = I + 1;
#end
// the trough: plates every 32 columns, darkening into their joints
plane { z, 0 texture { pigment { gradient x color_map { [0 rgb 0.2] [0.1 rgb 0.55] [0.9 rgb 0.55] [1 rgb 0.2] } scale 32 } finish { ambient 0.2 diffuse 0.5 } } }
