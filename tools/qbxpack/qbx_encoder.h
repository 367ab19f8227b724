// Encoder of the packed-picture stream (.qbx) that res/qbx_stream.h decodes.
#pragma once
#include <cstddef>
#include <vector>

// Packs size bytes into one stream ending with the end code. Near-optimal parse over
// hash-chained LZ77 matches, using every code of the format: literals, single-byte
// codes (zero bytes and offsets 1..15), short matches, full pairs and last-offset pairs.
std::vector<unsigned char> qbx_pack(const unsigned char* data, std::size_t size);
