// Text reading for the OBJ importer and the manifest.
#include "text_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Meshes an object can hold fit in a few megabytes; anything beyond this is not one.
constexpr std::streamoff max_text_bytes = 256 << 20;

// Low six-bit groups go into continuation bytes and the lead byte takes what remains: U+20AC
// becomes E2 82 AC. Surrogates are not tested for here, so from_utf16 replaces them before the
// call.
void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes still include the two-byte mark. Once the length is known to be even, reading two
// bytes at an even index below the size stays inside the string.
std::string from_utf16(const std::string& path, const std::string& bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) throw std::runtime_error(path + ": UTF-16 text that ends in the middle of a character");
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t i) {
        const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? a << 8 | b : b << 8 | a;
    };
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        unsigned cp = unit(i);
        // With an even length, i + 2 < size means a whole second unit is present.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 2 < bytes.size()) {
            const unsigned lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                // Only a matched low half is skipped; any other unit is decoded in its own turn.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;   // a lone surrogate
        put_utf8(out, cp);
    }
    return out;
}

}  // namespace

std::vector<std::string> read_text_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::streamoff size = in.tellg();
    // tellg reports failure as -1, which must be caught before the cast to size_t below.
    if (size < 0 || size > max_text_bytes) throw std::runtime_error(path + ": larger than 256 MiB, not a file for one mesh");
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) throw std::runtime_error("cannot read " + path);

    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    else if (text.compare(0, 2, "\xFE\xFF") == 0) text = from_utf16(path, text, true);
    else if (text.compare(0, 2, "\xFF\xFE") == 0) text = from_utf16(path, text, false);
    // This runs after conversion, because ASCII in UTF-16 has a zero in every pair of bytes.
    if (text.find('\0') != std::string::npos)
        throw std::runtime_error(path + ": not a text file (it holds NUL bytes; UTF-16 text needs its byte-order mark)");

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // CRLF counts as one end, so "a\r\n\rb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A final line end adds no empty line, and an empty file gives no lines.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}
