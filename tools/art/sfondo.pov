// The pond bed under the water, 320x200: a cool, calm pond seen from above. Dim sand
// softly rippled by the current, a few large stones (grey, slate, rust, ochre, white
// quartz) with their short shadows, a few strands of weed, a faint net of caustic light
// focused by the surface, and water that tints the bed blue-green, deeper towards the
// middle, so it reads as depth and not as dry ground.
#version 3.7;
#include "functions.inc"
global_settings { assumed_gamma 1.0 }
camera { orthographic location <160, 100, -500> look_at <160, 100, 0> right <320, 0, 0> up <0, -200, 0> }
light_source { <-400, -300, -700> rgb <1.15, 1.12, 1.02> parallel point_at <160, 100, 0> }
light_source { <160, 100, -1000> rgb <0.22, 0.30, 0.34> parallel point_at <160, 100, 0> shadowless }
// Sand with ripples
plane { z, 0
  texture {
    pigment { granite scale 40 color_map { [0 rgb <0.50, 0.47, 0.38>] [0.5 rgb <0.56, 0.52, 0.42>] [1 rgb <0.44, 0.42, 0.35>] } }
    normal { function { sin(0.22 * (0.35 * x + 0.9 * y) + 3 * f_noise3d(x / 60, y / 60, 0)) } 0.35 }
    finish { ambient 0.2 diffuse 0.8 } }
  // the caustic net: the edges of wobbling cells, bright where the surface focuses light
  texture {
    pigment { crackle turbulence 0.35 scale 15
      color_map { [0 rgbt <1, 1, 0.9, 0.6>] [0.05 rgbt <1, 1, 0.95, 0.88>] [0.13 rgbt <1, 1, 1, 1>] [1 rgbt <1, 1, 1, 1>] } }
    finish { ambient 1.0 diffuse 0 } }
}
#declare S = seed(4242);
#declare Kinds = array[6] {
  <0.55, 0.55, 0.55>, <0.34, 0.38, 0.46>, <0.58, 0.34, 0.22>, <0.70, 0.56, 0.30>, <0.86, 0.84, 0.80>, <0.24, 0.24, 0.26> }
#declare N = 0;
#while (N < 60)
  #declare PX = 330 * rand(S) - 5; #declare PY = 210 * rand(S) - 5;
  #declare R = 5 + 10 * pow(rand(S), 1.5);
  #declare C = Kinds[floor(6 * rand(S))] * (0.85 + 0.3 * rand(S));
  sphere { 0, 1 scale <R, R * (0.55 + 0.35 * rand(S)), R * 0.55> rotate z * 180 * rand(S) translate <PX, PY, 0>
    texture { pigment { granite scale 3 + 2 * rand(S) color_map { [0 rgb C * 0.8] [0.6 rgb C] [1 rgb C * 1.15] } }
              finish { ambient 0.2 diffuse 0.85 specular 0.35 roughness 0.02 } } }
  #declare N = N + 1;
#end
// water weed: swaying strands
#declare N = 0;
#while (N < 9)
  #declare PX = 320 * rand(S); #declare PY = 200 * rand(S); #declare A = 2 * pi * rand(S);
  #declare L = 25 + 40 * rand(S); #declare W = 0.6 + 0.6 * rand(S); #declare Ph = 6 * rand(S);
  sphere_sweep { cubic_spline 6,
    #declare K = -1;
    #while (K <= 4)
      #declare T = K / 3;
      <PX + L * T * cos(A + 0.4 * sin(2 * T + Ph)), PY + L * T * sin(A + 0.4 * sin(2 * T + Ph)), -1 - 2 * T>, W * (1.1 - 0.6 * max(0, T))
      #declare K = K + 1;
    #end
    texture { pigment { rgb <0.26, 0.46 + 0.12 * rand(S), 0.20> } finish { ambient 0.25 diffuse 0.8 specular 0.2 } } }
  #declare N = N + 1;
#end
// the water: a tint, clear at the rim and deepening towards the middle
plane { z, -30
  pigment { function { min(1, sqrt(pow((x - 160) / 190, 2) + pow((y - 100) / 125, 2))) }
    color_map { [0 rgbf <0.16, 0.42, 0.62, 0.52>] [0.55 rgbf <0.34, 0.62, 0.80, 0.70>] [1 rgbf <0.70, 0.88, 0.96, 0.90>] } }
  finish { ambient 0.25 diffuse 0 } no_shadow }
