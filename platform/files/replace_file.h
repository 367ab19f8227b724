// A file replaced whole: written under a temporary name of its own, created
// exclusively beside the target, then renamed over it. The program's outputs and the
// data tools both write this way.
#pragma once
#include <string>

// Creates a new temporary file, close-on-exec and exclusively (never through an
// existing name or link), in target's directory, its name ending in suffix. Returns
// the open descriptor and sets tmp to its path, or -1 with error set.
int output_create_temp(const std::string& target, const std::string& suffix, std::string& tmp, std::string& error);

// Renames tmp over target (a link at target is replaced, not followed). On failure tmp
// is removed.
bool output_commit(const std::string& tmp, const std::string& target, std::string& error);
