// The data directory: every file of the show is named relative to it. It is held open
// from before the first file is opened until the end, and files are opened through it;
// the program's working directory stays the one it was started in, so that nothing
// else (a core file, a relative output name) ever lands among the data.
#pragma once
#include <string>

// Takes dir, resolved against the start directory, as the data directory (in place of
// any taken before). False when it cannot be opened as a directory, with the directory
// and the reason in error; there is then no data directory, and names are relative to
// the start directory.
bool data_dir_enter(const std::string& dir, std::string& error);

// Lets the data directory go; true (there is no way back to lose).
bool data_dir_leave(std::string& error);

// The descriptor names are opened against (openat): the data directory, or AT_FDCWD
// when none was taken.
int data_dir_fd();

// A data file's name as the user would find it: the data directory's absolute path in
// front of a relative name.
std::string data_dir_path_of(const std::string& name);
