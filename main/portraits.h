// The nine portraits of the water effect: the picture file, its width (every portrait
// is 48 rows of three planes) and where on the screen it rises out of the water. The
// preload, the data tools and the tests all read this one table.
#pragma once

struct portrait {
    const char* file;
    int dim_x, pos_x, pos_y;
};

constexpr int portrait_rows = 48;

inline constexpr portrait portraits[9] = {
    {"pelkor.raw", 237, 20, 35}, {"vandri.raw", 124, 60, 100}, {"sobtu.raw", 224, 80, 80},
    {"quenel.raw", 188, 50, 40}, {"ravmi.raw", 158, 30, 100},  {"tozka.raw", 116, 130, 60},
    {"lurpen.raw", 185, 60, 85}, {"gefwa.raw", 224, 40, 45},   {"ibrok.raw", 124, 110, 90},
};
