// Contact sheets: one PNG showing every generated picture, sprite and texture and each
// 3D object drawn by the engine from a few angles; and one per effect, laying out
// screenshots of its part with their figures.
#pragma once
#include <string>
#include <vector>

void make_contact_sheet(const std::string& data_dir, const std::string& out_png);

// Shots named shot-NNNNNN.png (as the program writes them) are labelled with their
// frame, time at `fps`, colourfulness as "chroma" (a viewer read "colour 3" as three
// colours), black share (bytes at 0), clipped share (bytes at 255) and mean; the
// figures are also printed.
void make_effect_sheet(const std::string& title, const std::vector<std::string>& shots, int fps,
                       const std::string& out_png);
