// Shared tunnel wall, 256x256, one plane, coded by height (white = high): wind-blown
// sand, sinuous ripple crests that wander and swell over dark troughs, with a faint
// grain. Every term is a whole number of waves per 256 texels, so the map tiles. The
// crests run aslant, so the tunnels wind them round the wall as spirals; they rise
// gently (the bump tunnel reads slopes and wraps its light where they are steep), and
// most gently down the columns, which the bump tunnel squeezes at the top and bottom of
// the screen. The troughs are wide and dark, so that the ray-cast tunnel, which
// subtracts two samples of the wall from its pipes, loses only soft drifting shadows.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <128, 128, -500> look_at <128, 128, 0> right <256, 0, 0> up <0, 256, 0> }
background { rgb 0 }
#declare T = 2 * pi / 256;
#declare Warp = function(X, Y) { 0.55 * sin(T * (2 * X + Y) + 1.0) + 0.30 * sin(T * (3 * X - 2 * Y) + 2.1) + 0.18 * sin(T * (5 * X + 3 * Y) + 0.4) }
#declare Ripple = function(X, Y) { 0.5 + 0.5 * cos(T * (2 * Y + 3 * X) + 2 * pi * Warp(X, Y) * 0.35) }
#declare Swell = function(X, Y) { 0.8 + 0.2 * sin(T * (X - Y) + 0.7) }
// fine grain: a few short waves in unrelated directions, gentle in slope
#declare Grain = function(X, Y) { sin(T * (13 * X + 7 * Y) + 0.3) + sin(T * (-9 * X + 14 * Y) + 1.9) + sin(T * (17 * X - 11 * Y) + 4.1) + sin(T * (5 * X + 19 * Y) + 2.6) }
#declare Height = function(X, Y) { 0.05 + 0.57 * pow(Ripple(X, Y), 1.4) * Swell(X, Y) + 0.022 * Grain(X, Y) }
plane { -z, 0
  pigment { function { min(1, max(0, Height(x, y))) } color_map { [0 rgb 0] [1 rgb 1] } }
  finish { ambient 1 diffuse 0 }
}
