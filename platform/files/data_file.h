// Opening a data file for reading. Only a regular file of a size the reader accepts
// is opened: a directory, a FIFO, a device or a file larger than any real one of its
// kind is refused before a byte is read (a FIFO would block, a device never ends).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Opens name (a relative name in the data directory) as bytes when it is a regular
// file of at most max_bytes; size gets its length. Null with why set otherwise ("No
// such file or directory", "is a directory", "is not a regular file", "is larger than
// N bytes"); errno is ENOENT when the file does not exist.
std::FILE* data_file_open(const char* name, int64_t max_bytes, int64_t* size, std::string& why);

// An open data file that closes itself on every way out.
struct data_file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using data_file = std::unique_ptr<std::FILE, data_file_closer>;

// The whole file, under the same checks. False with why set.
bool data_file_read(const char* name, int64_t max_bytes, std::vector<unsigned char>& bytes, std::string& why);

// The file and the cause of a fatal read error, on stderr, before the reader's block.
void data_file_complain(const char* name, const std::string& why);
