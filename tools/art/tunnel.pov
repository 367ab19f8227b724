// Shared tunnel wall, 256x256, one plane: a height map of smooth rounded cobbles, four
// by four in staggered rows, with smaller pebbles in the gaps, seen from above and coded
// by height (white = high). Rendered as a blob so the stones merge with soft necks and
// no slope is steep; every stone is repeated a tile away on each side, so the map tiles.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0 }
#declare S = seed(27);
#declare Stones = blob {
  threshold 0.12
  #declare J = 0;
  #while (J < 4)
    #declare I = 0;
    #while (I < 4)
      #declare CX = 64 * I + 32 + 32 * mod(J, 2) + 8 * (rand(S) - 0.5);
      #declare CY = 64 * J + 32 + 8 * (rand(S) - 0.5);
      #declare RX = 38 + 8 * rand(S);
      #declare RY = 34 + 8 * rand(S);
      #declare PX = 128 * (rand(S) - 0.5); #declare PY = 128 * (rand(S) - 0.5);
      #declare PR = 18 + 6 * rand(S);
      #declare DX = -1;
      #while (DX <= 1)
        #declare DY = -1;
        #while (DY <= 1)
          sphere { 0, 1, 1 scale <RX, RY, 34> translate <CX + 256 * DX, CY + 256 * DY, 0> }
          sphere { 0, 1, 0.9 scale <PR, PR, 20> translate <CX + 32 + 256 * DX, CY + 32 + 256 * DY, 0> }
          #declare DY = DY + 1;
        #end
        #declare DX = DX + 1;
      #end
      #declare I = I + 1;
    #end
    #declare J = J + 1;
  #end
  pigment { function { pow(min(1, max(0, -z / 38)), 1.4) } color_map { [0 rgb 0.02] [1 rgb 0.82] } }
  finish { ambient 1 diffuse 0 }
}
object { Stones }
