// The browser build's entry point. Under Asyncify the program's main returns long after
// the first call into it has unwound to the browser, and nothing would take its status
// from there; exit does (the page's onExit, node's exit status).
#include <cstdlib>

int quillon_main(int argc, char** argv);   // main/main.cpp, renamed for this build

int main(int argc, char** argv) { std::exit(quillon_main(argc, argv)); }
