// Text files as modelling tools and editors write them: LF, CRLF or lone-CR line ends,
// with or without a UTF-8 byte-order mark, or UTF-16 with its mark.
#pragma once
#include <string>
#include <vector>

// The lines without their ends, UTF-16 converted to UTF-8. Throws std::runtime_error
// naming the file when it cannot be read, is not text, or is unreasonably large.
std::vector<std::string> read_text_lines(const std::string& path);
