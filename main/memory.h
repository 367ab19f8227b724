// Memory the show cannot go on without: the frame block and the buffers an effect
// allocates when it starts.
#pragma once
#include <cstddef>

// count * size zeroed bytes. When they cannot be had the screen returns to text mode,
// "Error: not enough memory for " what is printed and the program ends with status 1.
void* calloc_or_quit(std::size_t count, std::size_t size, const char* what);
