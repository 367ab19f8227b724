// Zoom blur source: hyperspace. Ice-blue and gold rays, dashed at a fixed ratio of
// radius so the blur carries their dashes outward at every zoom alike, on a deep indigo
// night just below the blur's neutral level, so trails fade. Near the centre, where the
// zoom dwells for hundreds of frames on one pixel, the levels sit a step either side of
// neutral: soft glows that swell and fade instead of burning out.
#version 3.7;
#include "functions.inc"
global_settings { assumed_gamma 1.0 }
camera { orthographic location <0, 0, -100> look_at <0, 0, 0> right <320, 0, 0> up <0, 200, 0> }
#declare GroundR = 0.40; #declare GroundG = 0.40; #declare GroundB = 0.42;
#declare Amp = 0.45;
#declare CoreBase = 0.47; #declare CoreAmp = 0.12; #declare CoreEdge = 10; #declare CoreBlend = 14;
#declare Duty = 0.75;
#declare Ray = function(a, n, w, ph) {
  pow(max(0, cos(n * a + 2.2 * sin(5 * a + ph) + 1.3 * sin(11 * a - 2 * ph))), w) }
#declare Dash = function(a, r, ph) {
  min(1, max(0, 2.5 * (sin(2 * pi * ln(max(r, 0.5)) / ln(1.45) + ph + 3 * sin(3 * a + ph)) + Duty - 0.5))) }
#declare Pat = function(x, y, n, w, ph) { Ray(atan2(y, x), n, w, ph) * Dash(atan2(y, x), sqrt(x*x + y*y), ph) }
#declare Gold = function(x, y) { Pat(x, y, 23, 3, 0.0) }
#declare Ice = function(x, y) { Pat(x, y, 29, 3, 2.1) }
#declare Warm = function(x, y) { min(1, max(0, 5 * (f_noise3d(x / 1.2, y / 1.2, 7.3) - 0.49))) }
#declare Cool = function(x, y) { min(1, max(0, 5 * (f_noise3d(x / 1.2, y / 1.2, 19.1) - 0.49))) }
#declare Ease = function(r) { min(1, max(0, (r - CoreEdge) / CoreBlend)) }
#declare Chan = function(x, y, g, kg, ki) {
  (CoreBase + CoreAmp * min(1, kg * Warm(x, y) + ki * Cool(x, y))) * (1 - Ease(sqrt(x*x + y*y)))
  + (g + Amp * (kg * Gold(x, y) + ki * Ice(x, y))) * Ease(sqrt(x*x + y*y)) }
#declare FR = function { Chan(x, y, GroundR, 1.0, 0.35) }
#declare FG = function { Chan(x, y, GroundG, 0.8, 0.8) }
#declare FB = function { Chan(x, y, GroundB, 0.25, 1.0) }
plane { z, 1
  pigment { average pigment_map {
    [1 function { FR(x, y, z) } color_map { [0 rgb 0] [1 rgb <3, 0, 0>] }]
    [1 function { FG(x, y, z) } color_map { [0 rgb 0] [1 rgb <0, 3, 0>] }]
    [1 function { FB(x, y, z) } color_map { [0 rgb 0] [1 rgb <0, 0, 3>] }] } }
  finish { ambient 1 diffuse 0 } }
