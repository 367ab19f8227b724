// The pond bed under the water, 320x200, seen from above: a clear, sunlit lily pond.
// Sand and a little gravel under broad streaks of caustic light, stones with wet
// highlights and short shadows, sunken leaves, tufts of weed and water lilies floating
// over it; the water tints it green-blue over the shallows and deep blue in the middle,
// wet grey stones ring the shore in the shade of the trees, so the leaves meet a clean
// edge, and sun glints mark the surface. The water effect bends this picture along each
// row by the ripples' height, so contrast along the rows (caustic streaks, pebble edges,
// the lilies) is what lets the ripples show.
#version 3.7;
#include "functions.inc"
global_settings { assumed_gamma 1.0 max_trace_level 8 }
// Without look_at, which would turn the camera to its sky vector: x right, y down.
camera { orthographic location <160, 100, -500> direction z right <320, 0, 0> up <0, -200, 0> }
// The sun from the upper left, through the surface (the caustic screen below), and the
// sky's cool fill.
#declare SunDir = <-0.42, -0.34, -0.84>;
light_source { <160, 100, 0> + 1000 * SunDir rgb <1.40, 1.34, 1.16> parallel point_at <160, 100, 0> }
light_source { <160, 100, -1000> rgb <0.16, 0.22, 0.26> parallel point_at <160, 100, 0> shadowless }

// Depth: 0 at the rim of the pond, 1 in the middle.
#declare Deep = function(x, y) { max(0, 1 - sqrt(pow((x - 160) / 175, 2) + pow((y - 100) / 112, 2))) }

// The caustic screen: invisible to the camera, it lets the sun through in a net of
// bright wobbling lines and dims it between them, so the net lights the sand, the
// stones alike and follows their relief; it fades with depth.
#declare Line = function(x, y, z, s) { max(0, 1 - 5 * abs(f_noise3d(x / s, y / s, z) - 0.5)) }
#declare Caustic = function(x, y) { min(1, pow(Line(x, y, 0.3, 15), 3) + pow(Line(x + 31, y - 17, 4.1, 10), 3) * 0.45) }
plane { z, -36
  pigment { function { 1 - (1 - Caustic(x, y)) * (1 - 0.5 * Deep(x, y)) } color_map { [0 rgbt <1, 1, 1, 0.40>] [1 rgbt <1, 1, 1, 1>] } }
  finish { ambient 0 diffuse 0 } no_image no_reflection }

// The trees round the pond shade its rim: an unseen canopy whose leaves cast a dappled
// shadow that thins out towards the open water.
plane { z, -120
  pigment { function { min(1, max(0, 2.2 * (1 - Deep(x + 60, y + 48)) - 1.75 + 0.9 * f_noise3d(x / 8, y / 8, 7))) }
    color_map { [0 rgbt <0, 0, 0, 1>] [0.4 rgbt <0, 0, 0, 1>] [0.7 rgbt <0.05, 0.1, 0.02, 0.75>] [1 rgbt <0.05, 0.1, 0.02, 0.6>] } }
  finish { ambient 0 diffuse 0 } no_image no_reflection }

// Sand, rippled by the current, with darker silt in the deep middle.
plane { z, 0
  texture {
    pigment { function { 0.8 * f_noise3d(x / 26, y / 26, 1) + 0.2 * f_noise3d(x / 5, y / 5, 2) }
      color_map { [0 rgb <0.58, 0.53, 0.42>] [0.5 rgb <0.76, 0.70, 0.56>] [1 rgb <0.88, 0.82, 0.68>] } }
    normal { function { sin(0.5 * (0.45 * x + 0.9 * y) + 4 * f_noise3d(x / 50, y / 50, 0)) } 0.3 }
    finish { ambient 0.12 diffuse 0.85 } }
  texture {
    pigment { function { Deep(x, y) } color_map { [0 rgbt <0.2, 0.2, 0.15, 1>] [0.45 rgbt <0.2, 0.22, 0.18, 0.9>] [1 rgbt <0.12, 0.16, 0.16, 0.6>] } }
    finish { ambient 0.12 diffuse 0.85 } }
  // dark silt along the shore
  texture {
    pigment { function { min(1, max(0, (0.24 - Deep(x, y)) / 0.14 + 0.5 * (f_noise3d(x / 7, y / 7, 5) - 0.5))) }
      color_map { [0 rgbt <0.16, 0.14, 0.10, 1>] [1 rgbt <0.16, 0.14, 0.10, 0.15>] } }
    finish { ambient 0.12 diffuse 0.85 } }
}

#declare S = seed(7151);
#declare Kinds = array[7] {
  <0.62, 0.60, 0.56>, <0.30, 0.33, 0.38>, <0.60, 0.34, 0.20>, <0.76, 0.60, 0.34>, <0.92, 0.90, 0.85>, <0.16, 0.16, 0.18>, <0.46, 0.50, 0.40> }
#macro Stone(PX, PY, R)
  #local C = Kinds[floor(7 * rand(S))] * (0.85 + 0.3 * rand(S));
  sphere { 0, 1 scale <R, R * (0.6 + 0.35 * rand(S)), R * 0.5> rotate z * 180 * rand(S) translate <PX, PY, 0>
    texture { pigment { granite scale 2 + 2 * rand(S) color_map { [0 rgb C * 0.7] [0.55 rgb C] [1 rgb C * 1.2] } }
              normal { granite 0.25 scale 3 }
              finish { ambient 0.1 diffuse 0.8 specular 0.55 roughness 0.012 } } }
#end
// Gravel: many small pebbles, thick along the rim and in two banks, scarce in the deep.
#declare N = 0;
#while (N < 350)
  #declare PX = 330 * rand(S) - 5; #declare PY = 210 * rand(S) - 5;
  #declare Bank = max(exp(-(pow(PX - 70, 2) + pow(PY - 150, 2)) / 900), exp(-(pow(PX - 250, 2) + pow(PY - 60, 2)) / 700));
  #declare Keep = max(0.03, max(0.5 * pow(1 - Deep(PX, PY), 8), 0.9 * Bank));
  #if (rand(S) < Keep)
    Stone(PX, PY, 1.4 + 2.6 * pow(rand(S), 2))
  #end
  #declare N = N + 1;
#end
// The shore: wet grey stones round the rim, half under the leaves.
#declare Dark = array[4] { <0.34, 0.35, 0.34>, <0.42, 0.39, 0.34>, <0.34, 0.40, 0.31>, <0.48, 0.45, 0.40> }
#declare N = 0;
#while (N < 90)
  #declare A = 2 * pi * N / 90 + 0.05 * rand(S);
  #declare Rr = 0.80 + 0.13 * rand(S);
  #declare PX = 160 + 175 * Rr * cos(A); #declare PY = 100 + 112 * Rr * sin(A);
  #declare R = 3.5 + 10 * pow(rand(S), 1.6);
  #declare C = Dark[floor(4 * rand(S))] * (0.7 + 0.55 * rand(S));
  sphere { 0, 1 scale <R, R * (0.45 + 0.5 * rand(S)), R * (0.4 + 0.25 * rand(S))> rotate z * 180 * rand(S) translate <PX, PY, 0>
    texture { pigment { granite scale 3 color_map { [0 rgb C * 0.75] [0.6 rgb C] [1 rgb C * 1.25] } }
              normal { granite 0.3 scale 3 }
              finish { ambient 0.08 diffuse 0.75 specular 0.8 roughness 0.008 } }
    // drier, paler tops above the waterline of the shallows
    texture { pigment { gradient -z color_map { [0 rgbt 1] [0.62 rgbt 1] [0.85 rgbt <0.46, 0.46, 0.38, 0.5>] [1 rgbt <0.60, 0.58, 0.50, 0.3>] } scale R * 0.55 translate <PX, PY, 0> }
              finish { ambient 0.08 diffuse 0.75 specular 0.8 roughness 0.008 } } }
  #declare N = N + 1;
#end
// Stones and a few boulders.
#declare N = 0;
#while (N < 34)
  #declare PX = 330 * rand(S) - 5; #declare PY = 210 * rand(S) - 5;
  Stone(PX, PY, 5 + 9 * pow(rand(S), 2))
  #declare N = N + 1;
#end

// Leaves sunk to the bottom from the trees round the pond.
#declare Leaf = intersection { sphere { <0, -4, 0>, 7 } sphere { <0, 4, 0>, 7 } scale <1.3, 1, 0.08> }
#declare N = 0;
#while (N < 14)
  #declare PX = 320 * rand(S); #declare PY = 200 * rand(S);
  #declare C = <0.55 + 0.2 * rand(S), 0.30 + 0.15 * rand(S), 0.10 + 0.06 * rand(S)>;
  #declare L = 0.8 + 0.5 * rand(S);
  object { Leaf scale <L, L * (0.75 + 0.25 * rand(S)), 1> rotate z * 360 * rand(S) translate <PX, PY, -0.6>
    texture { pigment { gradient y color_map { [0 rgb C * 0.7] [0.46 rgb C] [0.5 rgb C * 0.55] [0.54 rgb C] [1 rgb C * 0.8] } scale 6 translate -3 * y }
              finish { ambient 0.1 diffuse 0.85 } } }
  #declare N = N + 1;
#end

// Tufts of weed swaying in the current.
#declare N = 0;
#while (N < 4)
  #declare PX = 30 + 260 * rand(S); #declare PY = 25 + 150 * rand(S);
  #declare K = 0;
  #while (K < 9)
    #declare A = 2 * pi * rand(S); #declare L = 10 + 14 * rand(S); #declare Bend = 0.5 * (rand(S) - 0.5);
    sphere_sweep { cubic_spline 5,
      #declare J = -1;
      #while (J <= 3)
        #declare T = J / 2;
        <PX + L * T * cos(A + Bend * T), PY + L * T * sin(A + Bend * T), -1 - 6 * T>, 0.9 * (1.05 - 0.5 * max(0, T))
        #declare J = J + 1;
      #end
      texture { pigment { rgb <0.22 + 0.1 * rand(S), 0.50 + 0.15 * rand(S), 0.16> } finish { ambient 0.15 diffuse 0.8 specular 0.3 roughness 0.03 } } }
    #declare K = K + 1;
  #end
  #declare N = N + 1;
#end


// Water lilies floating on the surface: round pads
// notched to the middle, veined and paler at the rim, in two drifts, and three flowers,
// white petals flushed pink round a golden heart. Floating, they are still by nature,
// and the ripples rock them.
#declare Pad = difference {
  cylinder { <0, 0, -0.6>, <0, 0, 0.6>, 1 }
  prism { linear_sweep linear_spline -1, 1, 4, <0, 0>, <1.2, -0.16>, <1.2, 0.16>, <0, 0> rotate -90 * x }
}
#macro LilyPad(PX, PY, R, A)
  object { Pad scale <R, R, 1> rotate z * A translate <PX, PY, -40> no_shadow
    texture { pigment { function { sqrt(x * x + y * y) } color_map { [0 rgb <0.16, 0.32, 0.12>] [0.85 rgb <0.22, 0.42, 0.16>] [0.93 rgb <0.30, 0.50, 0.20>] [1 rgb <0.45, 0.26, 0.16>] } scale R translate <PX, PY, 0> }
              finish { ambient 0.15 diffuse 0.8 specular 0.35 roughness 0.02 } }
    texture { pigment { function { pow(abs(sin(9 * atan2(y - PY, x - PX))), 40) } color_map { [0 rgbt 1] [1 rgbt <0.45, 0.62, 0.30, 0.5>] } }
              finish { ambient 0.15 diffuse 0.8 } } }
#end
#macro Lily(PX, PY, R)
  union {
    #local K = 0;
    #while (K < 10)
      #local A = 36 * K + 14 * mod(K, 2);
      #local Rr = (mod(K, 2) = 0 ? 1.0 : 0.8);
      sphere { 0, 1 scale <0.5 * R * Rr, 0.2 * R, 0.16 * R> rotate -y * 25 translate <0.5 * R * Rr, 0, 0> rotate z * A
        texture { pigment { gradient x color_map { [0 rgb <0.95, 0.55, 0.70>] [0.5 rgb <0.98, 0.86, 0.90>] [1 rgb <1.0, 0.97, 0.96>] } scale R translate -0.1 * R * x rotate z * A }
                  finish { ambient 0.3 diffuse 0.75 specular 0.3 } } }
      #local K = K + 1;
    #end
    sphere { 0, 0.28 * R scale <1, 1, 0.7> pigment { rgb <1.0, 0.78, 0.18> } finish { ambient 0.35 diffuse 0.7 } }
    no_shadow translate <PX, PY, -42> }
#end
#declare Pads = array[12][4] {
  {84, 66, 15, 20}, {108, 52, 11, 160}, {104, 84, 9, 300}, {66, 88, 10, 80}, {126, 72, 7, 210},
  {232, 128, 16, 220}, {210, 146, 11, 40}, {256, 110, 10, 130}, {204, 118, 8, 270}, {246, 152, 9, 350},
  {262, 58, 9, 60}, {248, 44, 7, 250} }
#declare N = 0;
#while (N < 12)
  LilyPad(Pads[N][0], Pads[N][1], Pads[N][2], Pads[N][3])
  #declare N = N + 1;
#end
Lily(87, 64, 12)
Lily(230, 126, 13)
Lily(255, 108, 8)
Lily(262, 57, 7)

// Sun glints on the surface, thickest in a band across the pond where the sun's
// reflection falls: tiny stars that the ripples make dance.
#declare N = 0;
#while (N < 110)
  #declare PX = 20 + 280 * rand(S); #declare PY = 25 + 150 * rand(S);
  #declare Band = exp(-pow(((PX - 120) * 0.55 + (PY - 80) * 0.84) / 30, 2));
  #if (rand(S) < 0.01 + 0.6 * Band & Deep(PX, PY) > 0.12)
    #declare G = 0.35 + 0.65 * pow(rand(S), 2);
    union {
      sphere { 0, 0.45 + 0.5 * G }
      #if (G > 0.6)
        cylinder { <-2.2 * G, 0, 0>, <2.2 * G, 0, 0>, 0.22 }
        cylinder { <0, -2.2 * G, 0>, <0, 2.2 * G, 0>, 0.22 }
      #end
      pigment { rgb <1, 0.98, 0.9> * (0.8 + 0.6 * G) } finish { ambient 1 diffuse 0 }
      no_shadow translate <PX, PY, -40> }
  #end
  #declare N = N + 1;
#end

// The water: clear over the shallows, deepening to blue in the middle.
plane { z, -31
  pigment { function { Deep(x, y) }
    color_map { [0 rgbf <0.86, 1.0, 0.96, 0.97>] [0.45 rgbf <0.36, 0.84, 0.92, 0.88>] [1 rgbf <0.05, 0.25, 0.66, 0.60>] } }
  finish { ambient 0.6 diffuse 0 } no_shadow }
