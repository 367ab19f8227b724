// The one clear exit for an allocation the show cannot do without: the original made
// no test and would have drawn through a null pointer.
#include "main/memory.h"

#include <cstdio>
#include <cstdlib>

#include "video/vesa.h"

void* calloc_or_quit(std::size_t count, std::size_t size, const char* what) {
    void* p = std::calloc(count, size);
    if (p) return p;
    biosvbesetmode(3);
    std::printf("Error: not enough memory for %s\n", what);
    std::fflush(stdout);
    std::exit(1);
}
