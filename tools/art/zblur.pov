// Zoom blur source: a flight down a runway of light into a warp of stars.
// Each frame adds (byte >> 4) - 8 to every channel at a magnification growing by 0.02
// a frame, so a screen pixel at radius r reads the picture at r / zoom and lingers
// 50 r / radius^2 frames on each of its pixels: the blur spends its time evenly in
// 1 / radius, and features are laid out in it. Intensity I below is in steps of the
// blur: the byte is 120 + 16 I, which adds I - 1 a frame (0 darkens by one, 1 holds).
// Rendered without antialiasing, so that every pixel is its own sample: the exact steps
// near the centre must not blend with their neighbours.
//
// The sky: ice, rose and a few long white-hot stars, one per cell of (1 / radius,
// angle), each of its own breadth and some cells empty, on ground one step dark so their
// trails fade; each star is as bright as its radius squared asks, so it leaves a like
// trail at every zoom. Within radius 13 the ground holds (the neutral step), so the
// trails that reach it stay as a fan of rays, and scattered ice pixels one step bright
// add to it; within radius 7 green fades, so from the middle of the part the fan turns
// from ice and white to blue and violet. The centre pixel is one step bright: the light
// the flight heads for, which grows from a point to a white glow. Between the blur's
// steps its grid of blocks stands still at the screen's left and top edges, where any
// fine detail the zoom is reading shows as stripes and blocks: stars there are broader
// and softer, none near the centre in the corner where both edges meet, and no single
// pixels are lit.
//
// The floor: the wedge below the centre between the diagonals, dark ground crossed by
// magenta bars (rows k .. k + L - 1, s steps bright) and dashed lines that run to the
// vanishing point, a grid the zoom carries down like a runway, with warm lights on its
// edges. A bar is as bright as s L / k^2, much the same at every depth, and the dark
// rows after it are long enough to put it out before the next.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <0, 0, -100> look_at <0, 0, 0> right <320, 0, 0> up <0, 200, 0> }
#declare Byte = function(I) { min(255, 120 + 16 * max(0, I)) / 255 }
#declare Hash = function(a, b, k) { mod(abs(sin(a * 12.9898 + b * 78.233 + k * 37.719) * 43758.5453), 1) }
#declare DW = 0.008;      // height of a star cell in 1 / radius
#declare Arc = 7;         // width of a star cell in pixels
#declare G = 0.052;       // a star's intensity times its length over its radius squared
#declare LMin = 3;        // shortest star, in pixels
#declare Soft = 2.0;      // how much broader the stars are near the left and top edges
#declare U1 = 13;         // radius of the exact inner zone, where the ground holds
#declare UV = 7;          // within it green fades, so the fan turns violet late in the part
#declare U0 = 8;          // bright inner pixels from here out; nearer they would burn
#declare DotP = 0.1;      // share of inner pixels one step brighter in green and blue
#declare CF = 30;         // in the top left corner the stars fade out from here in
#declare HotS = 0.08;     // share of hot stars, three times as long
// Whole pixels, counted from the zoom's centre, the middle of pixel (159, 99).
#declare PX = function(x) { floor(x + 160) - 159 }
#declare PY = function(y) { floor(100 - y) - 99 }
#declare PU = function(x, y) { sqrt(PX(x) * PX(x) + PY(y) * PY(y)) }
// The same, continuous, with j down; radius and angle.
#declare CX = function(x) { x + 0.5 }
#declare CY = function(y) { 0.5 - y }
#declare SU = function(x, y) { max(0.5, sqrt(CX(x) * CX(x) + CY(y) * CY(y))) }
#declare ST = function(x, y) { atan2(CY(y), CX(x)) + pi }
// The wedges read through the left and top edges.
#declare Calm = function(i, j) { min(1, (i < 0) * (abs(j) <= -i) + (j < 0) * (abs(i) <= -2.7 * j)) }
// Stars.
#declare Band = function(w) { floor(w / DW) }
#declare Nsec = function(w) { max(6, floor(2 * pi / ((Band(w) + 0.5) * DW) / Arc)) }
#declare Sec = function(w, th) { floor(th / (2 * pi) * Nsec(w)) }
#declare StarW = function(w) { (Band(w) + 0.2 + 0.6 * Hash(Band(w), 1, 1)) * DW }
#declare StarT = function(w, th) { (Sec(w, th) + 0.1 + 0.8 * Hash(Band(w), Sec(w, th), 2)) * 2 * pi / Nsec(w) }
// each star its own breadth, and a quarter of the cells empty, so the fan is not regular
#declare Breadth = function(w, th) { (0.6 + Hash(Band(w), Sec(w, th), 5)) * (Hash(Band(w), Sec(w, th), 6) > 0.15) }
#declare Len = function(ru, k) { max(LMin * k, G * ru * ru / 7) }
#declare Hot = function(w, th) { Hash(Band(w), Sec(w, th), 4) < HotS }
#declare Peak = function(ru, k) { min(7, 1.5 * G * ru * ru / Len(ru, k)) }
// k: how broad, h: how much longer than its radius asks.
#declare Star = function(ru, w, th, k, h) {
    max(0, 1 - pow((th - StarT(w, th)) * ru / (k * max(0.01, Breadth(w, th))), 2)) * (Breadth(w, th) > 0) *
    pow(max(0, 1 - pow((1 / w - 1 / StarW(w)) / (0.5 * h * Len(ru, k)), 2)), 2) * Peak(ru, k) }
#declare Rose = function(x, y) { Hash(Band(1 / SU(x, y)), Sec(1 / SU(x, y), ST(x, y)), 3) > 0.8 }
#declare IsHot = function(x, y) { Hot(1 / SU(x, y), ST(x, y)) }
// Where both edges stand still, in the top left corner, blocks are coarsest, and those
// made just outside the inner zone would stay: the stars there fade out as they near it.
#declare Corner = function(i, j) { (i < 0) * (j < 0) * (-j <= -i) * (-i <= -2.7 * j) }
#declare S = function(x, y) {
  Star(SU(x, y), 1 / SU(x, y), ST(x, y), 1 + Soft * Calm(CX(x), CY(y)), 1 + 2 * IsHot(x, y)) *
  (1 - Corner(CX(x), CY(y)) * min(1, max(0, (CF - SU(x, y)) / 15))) }
// a, b: the channel's share of an ice and of a rose star; hot ones are white.
#declare Sky = function(x, y, a, b) { S(x, y) * select(IsHot(x, y) - 0.5, select(Rose(x, y) - 0.5, a, b), 1) }
#declare Inner = function(x, y) { PU(x, y) < U1 }
#declare OffAxis = function(i, j) { (abs(i) >= 2) * (abs(j) >= 2) }
#declare Dot = function(i, j) { (sqrt(i*i + j*j) >= U0) * OffAxis(i, j) * (1 - Calm(i, j)) * (Hash(i, j, 7) < DotP) }
// The floor.
#declare InFloor = function(x, y) { (PY(y) > 0) * (abs(PX(x)) <= PY(y)) }
#declare Rows = function(j, a, n, v) { select(j - a, 0, select(j - a - n, v, 0)) }
#declare BarS = function(j) {
  Rows(j, 80, 9, 7) + Rows(j, 40, 5, 5) + Rows(j, 20, 2, 3) + 3 * (j = 13) + 2 * (j = 10) + (j = 7) + (j = 5) + (j = 3) }
// Lines run to the vanishing point at slopes i / j of +-0.35 and +-0.7, dashed evenly in
// 1 / radius, so that their dashes run down the floor at every depth alike.
#declare OnLine = function(i, j) { (j >= 10) * ((abs(i) = floor(0.35 * j + 0.5)) + (abs(i) = floor(0.7 * j + 0.5))) }
#declare Dash = function(j) { mod(60 / j, 1) < 0.35 }
#declare LineS = function(i, j) { OnLine(i, j) * Dash(j) * (1 + (j >= 30)) }
// c: the channel's share of a bar or line.
#declare Floor = function(x, y, c) {
  select(BarS(PY(y)) + LineS(PX(x), PY(y)) - 0.5, 0, 1 + c * max(BarS(PY(y)), LineS(PX(x), PY(y)))) }
// Lights along the runway's edges, on the diagonals: rows j .. j + n - 1, s steps.
#declare LightS = function(j) {
  Rows(j, 80, 12, 7) + Rows(j, 56, 7, 7) + Rows(j, 40, 4, 7) + Rows(j, 28, 2, 7) + Rows(j, 20, 1, 7) +
  5 * (j = 15) + 2 * (j = 11) + (j = 8) + (j = 6) }
#declare Light = function(x, y) { (abs(PX(x)) = PY(y)) * LightS(PY(y)) }
#declare FloorL = function(x, y, c, l) { select(Light(x, y) - 0.5, Floor(x, y, c), 1 + l * Light(x, y)) }
// dc: whether the channel takes the inner bright pixels; l: its share of an edge light;
// fade: whether it fades within UV.
#declare Col = function(x, y, a, b, c, dc, l, fade) {
  Byte(select(InFloor(x, y) - 0.5,
              select(Inner(x, y) - 0.5, Sky(x, y, a, b),
                     1 - fade * (PU(x, y) < UV) * (PU(x, y) > 0) +
                       max(dc * Dot(PX(x), PY(y)), (PX(x) = 0) * (PY(y) = 0))),
              FloorL(x, y, c, l))) }
#declare FR = function { Col(x, y, 0.45, 1.0, 1.0, 0, 1, 0) }
#declare FG = function { Col(x, y, 0.7, 0.5, 0.35, 1, 0.75, 1) }
#declare FB = function { Col(x, y, 1.0, 0.3, 1.0, 1, 0.35, 0) }
plane { z, 1
  pigment { average pigment_map {
    [1 function { FR(x, y, z) } color_map { [0 rgb 0] [1 rgb <3, 0, 0>] }]
    [1 function { FG(x, y, z) } color_map { [0 rgb 0] [1 rgb <0, 3, 0>] }]
    [1 function { FB(x, y, z) } color_map { [0 rgb 0] [1 rgb <0, 0, 3>] }] } }
  finish { ambient 1 diffuse 0 } }
