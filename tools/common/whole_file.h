// The data tools' one way of writing a file: into a new temporary beside it, then
// renamed over it, so that a failed or interrupted run (a full disk, a crash, Ctrl+C)
// never leaves a truncated file where a good one was.
#pragma once
#include <cstddef>
#include <string>

// Writes size bytes at data to path. On failure returns false with error set, and
// path is as it was.
bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& error);
