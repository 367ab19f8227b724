// Metaball skin, 128x128, tiles: glossy blue liquid glass, one broad smooth swell a
// tile (two cosine grids, one turned by 45 degrees) seen from above under one key light
// and a cool fill: one hue family from deep blue to pale sky blue, with broad white
// highlights and no dark gaps, so the skin reads as one bright, glossy volume and not
// as a repeating pattern. The metaballs read it at the pixel's place bent by the field's slope,
// so at their rims it reads as curved glass; broad, soft shapes keep the bent rims from
// breaking into speckle. The lights are parallel: a point light would shade the tile's
// opposite edges differently and leave a seam.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <64, 64, -400> look_at <64, 64, 0> right <128, 0, 0> up <0, 128, 0> }
background { rgb <0.02, 0.05, 0.15> }
light_source { <-200, 260, -400> rgb 1.1 parallel point_at <0, 0, 0> }
light_source { <300, -200, -300> rgb <0.15, 0.35, 0.7> shadowless parallel point_at <0, 0, 0> }
#declare K = 2 * pi / 128;   // one period a tile each way
isosurface {
  function { -z - 14 * (0.5 + 0.5 * cos(x * K) * cos(y * K)) - 4 * cos((x + y) * K / 2) * cos((x - y) * K / 2) }
  contained_by { box { <-8, -8, -40>, <136, 136, 10> } }
  max_gradient 4
  texture {
    pigment { gradient z color_map { [0 rgb <0.03, 0.10, 0.38>] [0.5 rgb <0.08, 0.30, 0.85>] [1 rgb <0.40, 0.70, 1.0>] }
              scale 24 translate -24 * z }
    finish { ambient 0.15 diffuse 0.7 specular 0.9 roughness 0.012 phong 0.4 phong_size 18 reflection { 0.05 0.4 fresnel } } }
}
