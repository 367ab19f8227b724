// Shared tunnel wall, 256x256, one plane, coded by height (white = high): carved rings.
// The rows run along the tunnel and the columns round it; every row is one height, so
// the wall is a run of rings, every 128 rows a broad rounded rib and a narrower one on
// a dark floor. Rings only, because all three tunnels turn their copies of the wall
// round the tunnel at their own pace: rings stay whole under any turn, so the vanishing
// point stays clean and the ray-cast tunnel, whose rows run on into the next, finds no
// edge to cut. Slopes stay gentle (about 7 a row at most; the bump tunnel squeezes two
// or three rows into a pixel at the top and bottom of the screen), and the floor stays
// dark, so dune's three layers are deep bands between bright rings.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0 }
#declare Bump = function(D, W) { select(D - W, 0.5 + 0.5 * cos(pi * D / W), 0) }
#declare Rib = function(Y) { Bump(abs(mod(Y, 128) - 44), 28) }
#declare Narrow = function(Y) { Bump(abs(mod(Y, 128) - 104), 14) }
#declare Height = function(X, Y) { 0.04 + 0.42 * Rib(Y) + 0.24 * Narrow(Y) }
plane { -z, 0
  pigment { function { min(1, max(0, Height(x, y))) } color_map { [0 rgb 0] [1 rgb 1] } }
  finish { ambient 1 diffuse 0 }
}
