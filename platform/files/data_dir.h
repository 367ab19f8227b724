// The data directory: every file of the show is named relative to it. It is entered
// once before the first file is opened and left at the end, back to the directory the
// program was started in (held open, so the way back never depends on names).
#pragma once
#include <string>

// Enters dir, resolved against the start directory even when another data directory
// was entered before. False when it cannot be entered, with the directory and the
// reason in error; the current directory is then the start directory.
bool data_dir_enter(const std::string& dir, std::string& error);

// Returns to the start directory; true at once when no directory was entered. False
// with the reason in error when the way back is gone.
bool data_dir_leave(std::string& error);
