// A file replaced whole: written under a temporary name of its own, created
// exclusively beside the target, then renamed over it. The program's outputs and the
// data tools both write this way.
#pragma once
#include <string>

// Creates a new temporary file, close-on-exec and exclusively (never through an
// existing name or link), in target's directory, named .NAME.XXXXXX followed by suffix
// for a target NAME. Returns the open descriptor, which holds a lock on the file while
// it stays open (so that no later run takes it for a dead run's), and sets tmp to its
// path, or -1 with error set.
int output_create_temp(const std::string& target, const std::string& suffix, std::string& tmp, std::string& error);

// Removes the temporaries of target that a run which died left behind (a SIGKILL, a
// power cut): only names output_create_temp makes for this target, and only those no
// live process holds the lock of. Returns how many went.
int output_remove_stale_temps(const std::string& target);

// Renames tmp over target (a link at target is replaced, not followed). On failure tmp
// is removed.
bool output_commit(const std::string& tmp, const std::string& target, std::string& error);
