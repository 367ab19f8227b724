// Shared tunnel wall, 256x256, one plane, coded by height (white = high): a wall of
// bricks, 128 long and 64 high in staggered courses, each framed by a raised rib and
// carrying a low boss at its middle, on a dim, almost flat ground. The ribs rise on a
// cosine profile, so the slope stays gentle and magnified texels show a smooth ramp, not
// steps; every period divides 256, so the map tiles. The bump tunnel lights the ribs
// as rings and seams, the ray-cast tunnel's grid loses thin dark lines under them, and
// dune's three layers fringe them in colour.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0 }
#declare Rib = function(D, W) { select(D - W, 0.5 + 0.5 * cos(pi * D / W), 0) }
#declare Course = function(Y) { floor(Y / 64) }
#declare Shift = function(X, Y) { X + 64 * mod(Course(Y), 2) }
#declare Ring = function(X, Y) { Rib(32 - abs(mod(Y, 64) - 32), 20) }
#declare Seam = function(X, Y) { Rib(64 - abs(mod(Shift(X, Y), 128) - 64), 20) }
#declare Boss = function(X, Y) { Rib(sqrt(pow(mod(Shift(X, Y), 128) - 64, 2) + pow(mod(Y, 64) - 32, 2)), 24) }
#declare Height = function(X, Y) { 0.14 + 0.4 * max(Ring(X, Y), Seam(X, Y)) + 0.26 * Boss(X, Y) }
plane { -z, 0
  pigment { function { min(1, Height(x, y)) } color_map { [0 rgb 0] [1 rgb 1] } }
  finish { ambient 1 diffuse 0 }
}
