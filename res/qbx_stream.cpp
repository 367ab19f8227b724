// Decoder of the packed-picture stream. The tag byte and its bit count stay in locals;
// copies are plain forward byte copies, so an overlapping copy repeats the last bytes.
#include "res/qbx_stream.h"

#include <cstdint>

namespace {

// Gamma numbers above this cannot describe a valid offset or length for any buffer we
// decode into; stopping here keeps the arithmetic far from overflow.
constexpr uint64_t gamma_limit = uint64_t{1} << 40;

}  // namespace

qbx_result qbx_decode(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_cap) {
    std::size_t ip = 0, op = 0;
    unsigned tag = 0;
    int bits = 0;
    std::size_t last_offset = 0;   // 0: not set yet
    qbx_status status = qbx_status::ok;

    // Each macro leaves the function through `fail` when the packed data runs out.
#define QBX_BIT(dst)                                          \
    do {                                                      \
        if (bits == 0) {                                      \
            if (ip >= in_len) goto input_end;                 \
            tag = in[ip++];                                   \
            bits = 8;                                         \
        }                                                     \
        (dst) = (tag >> 7) & 1u;                              \
        tag = (tag << 1) & 0xFFu;                             \
        --bits;                                               \
    } while (0)
#define QBX_BYTE(dst)                                         \
    do {                                                      \
        if (ip >= in_len) goto input_end;                     \
        (dst) = in[ip++];                                     \
    } while (0)
#define QBX_GAMMA(dst)                                        \
    do {                                                      \
        uint64_t v_ = 1;                                      \
        unsigned f_, d_;                                      \
        do {                                                  \
            QBX_BIT(f_);                                      \
            QBX_BIT(d_);                                      \
            v_ = v_ * 2 + d_;                                 \
            if (v_ >= gamma_limit) goto too_large;            \
        } while (f_);                                         \
        (dst) = v_;                                           \
    } while (0)

    for (;;) {
        unsigned b;
        QBX_BIT(b);
        if (!b) {   // literal
            unsigned v;
            QBX_BYTE(v);
            if (op >= out_cap) goto output_full;
            out[op++] = static_cast<unsigned char>(v);
            continue;
        }
        std::size_t offset, length;
        QBX_BIT(b);
        if (!b) {   // code pair
            uint64_t g, n;
            QBX_GAMMA(g);
            if (g == 2) {
                QBX_GAMMA(n);
                if (last_offset == 0) {
                    status = qbx_status::no_last_offset;
                    goto done;
                }
                offset = last_offset;
                length = static_cast<std::size_t>(n);
            } else {
                unsigned lo;
                QBX_BYTE(lo);
                QBX_GAMMA(n);
                uint64_t off = (g - 3) * 256 + lo;
                if (off == 0 || off > op) goto bad_offset;
                offset = static_cast<std::size_t>(off);
                length = static_cast<std::size_t>(n) + (offset < 128 ? 2 : 0);
                last_offset = offset;
            }
        } else {
            QBX_BIT(b);
            if (!b) {   // short match, or the end code
                unsigned v;
                QBX_BYTE(v);
                if ((v >> 1) == 0) goto done;
                offset = v >> 1;
                length = 2 + (v & 1u);
            } else {    // single byte: a zero, or one byte from a near offset
                unsigned d = 0, x;
                for (int i = 0; i < 4; ++i) {
                    QBX_BIT(x);
                    d = d * 2 + x;
                }
                if (d == 0) {
                    if (op >= out_cap) goto output_full;
                    out[op++] = 0;
                    continue;
                }
                offset = d;
                length = 1;
            }
        }
        if (offset > op) goto bad_offset;
        if (length > out_cap - op) goto output_full;
        {
            unsigned char* dst = out + op;
            const unsigned char* src = dst - offset;
            for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
            op += length;
        }
    }

input_end:
    status = qbx_status::input_end;
    goto done;
output_full:
too_large:
    status = qbx_status::output_full;
    goto done;
bad_offset:
    status = qbx_status::bad_offset;
done:
#undef QBX_BIT
#undef QBX_BYTE
#undef QBX_GAMMA
    return {status, op};
}
