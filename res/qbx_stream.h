// The packed-picture stream (.qbx): an LZ77 coder with gamma-coded numbers, tag bytes
// supplying control bits MSB first, interleaved with literal and offset bytes.
// The decoder is pure and bounded: it never reads past the packed data, never writes
// past the caller's buffer and never copies from before the start of the output.
#pragma once
#include <cstddef>

enum class qbx_status {
    ok,             // the end code was reached
    output_full,    // the stream would write past the caller's buffer
    input_end,      // the stream ran out before its end code
    no_last_offset, // a repeat-offset pair before any full pair set the offset
    bad_offset,     // a copy from offset 0 or from before the start of the output
};

struct qbx_result {
    qbx_status status;
    std::size_t written;   // bytes of output produced (valid up to the point of failure)
};

qbx_result qbx_decode(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_cap);
