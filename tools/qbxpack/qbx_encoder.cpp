// Forward dynamic-programming parse: every position keeps the cheapest bit cost of
// reaching it and the last offset along that path, so last-offset pairs are priced on
// the path that would really carry them. Long matches are taken at once to keep runs
// and flat areas linear.
#include "tools/qbxpack/qbx_encoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Packs a buffer in two passes. The first moves through the positions, finds earlier copies by
// hash chain and direct comparison, and lets relax record the cheapest arrival at each reachable
// end in steps. The second follows the from links back from the end, reverses them and writes the
// codes through bit_writer. The costs given to relax must equal the bits the final switch writes,
// or the parse would choose by wrong sizes.
constexpr int hash_bits = 16;
constexpr int chain_depth = 96;       // candidates followed per position
constexpr std::size_t nice_length = 192;   // a match this long is taken without weighing
constexpr uint32_t infinite = std::numeric_limits<uint32_t>::max();

// k_zero and k_near share one bit layout. Only k_pair changes the last offset; the other codes
// pass it on.
enum kind : uint8_t { k_literal, k_zero, k_near, k_short, k_pair, k_repeat };

// steps[i] describes the code that ends at position i, and from is where that code starts.
struct step {
    uint32_t cost = infinite;
    uint32_t from = 0;
    uint32_t offset = 0;     // offset used by the code arriving here
    uint32_t last = 0;       // last full-pair offset along the best path (0 = unset)
    uint8_t code = k_literal;
};

unsigned bit_length(uint64_t v) {
    unsigned n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// A gamma number v >= 2 takes one flag and one data bit per bit below the top one.
uint32_t gamma_cost(uint64_t v) { return 2 * (bit_length(v) - 1); }

// Offset 300 with length 5 costs 2 + 4 + 8 + 4 = 18 bits: the high part is 1 + 3 = 4, and gamma
// numbers 4 and 5 take 4 bits each. Adding 3 leaves the value 2 free to mark a repeat.
uint32_t pair_cost(std::size_t offset, std::size_t length) {
    std::size_t n = offset < 128 ? length - 2 : length;
    return 2 + gamma_cost((offset >> 8) + 3) + 8 + gamma_cost(n);
}

// An offset below 128 stores length - 2, which must be at least 2 to be a gamma number. Near
// copies of 2 or 3 bytes go to k_short instead.
bool pair_possible(std::size_t offset, std::size_t length) { return length >= (offset < 128 ? 4u : 2u); }

// Needs offset in 1..pos. The source may overlap the bytes being matched, so at offset 1 a run of
// equal bytes matches to its end.
std::size_t match_length(const unsigned char* data, std::size_t size, std::size_t pos, std::size_t offset) {
    std::size_t n = 0;
    const std::size_t limit = size - pos;
    while (n < limit && data[pos + n] == data[pos + n - offset]) ++n;
    return n;
}

// Mixes single bits and whole bytes in one stream. Bits fill a tag byte from the top down, while
// whole bytes are appended behind it.
class bit_writer {
public:
    explicit bit_writer(std::vector<unsigned char>& out) : out_(out) {}
    void bit(unsigned b) {
        // The tag byte is reserved only when a bit is due, so it lands after the bytes already
        // written. It is kept as an index because the vector may reallocate as it grows.
        if (bits_ == 0) {
            tag_ = out_.size();
            out_.push_back(0);
            bits_ = 8;
        }
        --bits_;
        if (b) out_[tag_] = static_cast<unsigned char>(out_[tag_] | (1u << bits_));
    }
    void byte(unsigned v) { out_.push_back(static_cast<unsigned char>(v)); }
    // The top bit is implied. Each lower bit follows a flag that says whether more come: 5 (binary
    // 101) is written as 1 0, then 0 1.
    void gamma(uint64_t v) {
        for (int k = static_cast<int>(bit_length(v)) - 2; k >= 0; --k) {
            bit(k != 0);
            bit((v >> k) & 1u);
        }
    }

private:
    std::vector<unsigned char>& out_;
    std::size_t tag_ = 0;
    int bits_ = 0;
};

struct match {
    std::size_t offset, length;
};

}  // namespace

std::vector<unsigned char> qbx_pack(const unsigned char* data, std::size_t size) {
    // The extra entry stands for the end of the data. With size 0 both loops are skipped and only
    // the end code is written.
    std::vector<step> steps(size + 1);
    steps[0].cost = 0;

    // head holds the newest position for each hash and prev the next older one; -1 ends a chain.
    std::vector<int64_t> head(std::size_t{1} << hash_bits, -1);
    std::vector<int64_t> prev(size, -1);
    // Reads three bytes, so p + 2 must be below size. Collisions only cost time, since
    // match_length compares the real bytes.
    auto hash3 = [&](std::size_t p) {
        uint32_t h = (uint32_t{data[p]} << 16) | (uint32_t{data[p + 1]} << 8) | data[p + 2];
        return (h * 2654435761u) >> (32 - hash_bits);
    };
    std::size_t hashed = 0;   // positions below this are in the chains
    // Adds only positions below end, so a candidate is always at least one byte back. After a long
    // copy it catches up on the positions skipped.
    auto insert_upto = [&](std::size_t end) {
        for (; hashed < end && hashed + 2 < size; ++hashed) {
            uint32_t h = hash3(hashed);
            prev[hashed] = head[h];
            head[h] = static_cast<int64_t>(hashed);
        }
        hashed = std::max(hashed, end);
    };

    std::vector<match> frontier;   // offsets ascending, lengths strictly ascending
    auto relax = [&](std::size_t from, std::size_t to, uint32_t cost, uint8_t code, uint32_t offset, uint32_t last) {
        step& s = steps[to];
        if (cost < s.cost) {
            s.cost = cost;
            s.from = static_cast<uint32_t>(from);
            s.code = code;
            s.offset = offset;
            s.last = last;
        }
    };

    std::size_t pos = 0;
    while (pos < size) {
        // This entry is final: every code moves forward, so no later step can improve it.
        const step here = steps[pos];
        const uint32_t c0 = here.cost;
        insert_upto(pos);

        relax(pos, pos + 1, c0 + 9, k_literal, 0, here.last);
        if (data[pos] == 0) {
            relax(pos, pos + 1, c0 + 7, k_zero, 0, here.last);
        } else {
            // The offset must fit four bits. The cost is the same at any distance, so the first
            // hit is enough.
            for (std::size_t d = 1; d <= 15 && d <= pos; ++d)
                if (data[pos - d] == data[pos]) {
                    relax(pos, pos + 1, c0 + 7, k_near, static_cast<uint32_t>(d), here.last);
                    break;
                }
        }

        // Candidate matches: every near offset, then the hash chain.
        frontier.clear();
        // Starting at 1 admits only copies of two bytes or more. Offsets are tried in rising order
        // and kept only when longer, so each length is paired with the nearest offset found for
        // it.
        std::size_t best = 1;
        auto consider = [&](std::size_t offset) {
            std::size_t len = match_length(data, size, pos, offset);
            if (len > best) {
                best = len;
                frontier.push_back({offset, len});
            }
        };
        for (std::size_t off = 1; off <= 127 && off <= pos && best < nice_length; ++off) consider(off);
        if (best < nice_length && pos + 2 < size) {
            int64_t cand = head[hash3(pos)];
            for (int depth = 0; cand >= 0 && depth < chain_depth && best < nice_length; ++depth) {
                std::size_t off = pos - static_cast<std::size_t>(cand);
                // Offsets up to 127 were already tried by the loop above.
                if (off > 127) consider(off);
                cand = prev[static_cast<std::size_t>(cand)];
            }
        }

        std::size_t rep_len = 0;
        if (here.last != 0 && here.last <= pos) rep_len = match_length(data, size, pos, here.last);

        if (best >= nice_length || rep_len >= nice_length) {
            // Take the longest at once; a repeat is the cheaper form of the same copy.
            if (rep_len >= best) {
                relax(pos, pos + rep_len, c0 + 4 + gamma_cost(rep_len), k_repeat, here.last, here.last);
                pos += rep_len;
            } else {
                // Not empty here: the repeat is shorter than best, so best is what reached
                // nice_length.
                const match& m = frontier.back();
                uint32_t off = static_cast<uint32_t>(m.offset);
                relax(pos, pos + m.length, c0 + pair_cost(m.offset, m.length), k_pair, off, off);
                pos += m.length;
            }
            continue;
        }

        // Shorter lengths are offered too, since stopping early may let a cheaper code follow.
        for (std::size_t len = 2; len <= rep_len; ++len)
            relax(pos, pos + len, c0 + 4 + gamma_cost(len), k_repeat, here.last, here.last);
        // Each match covers only lengths no nearer one reached. With lengths 3 at offset 5 and 6
        // at offset 300, offset 5 takes 2..3 and offset 300 takes 4..6.
        std::size_t from_len = 2;
        for (const match& m : frontier) {
            uint32_t off = static_cast<uint32_t>(m.offset);
            for (std::size_t len = from_len; len <= m.length; ++len) {
                if (m.offset < 128 && len <= 3) relax(pos, pos + len, c0 + 11, k_short, off, here.last);
                if (pair_possible(m.offset, len))
                    relax(pos, pos + len, c0 + pair_cost(m.offset, len), k_pair, off, off);
            }
            from_len = m.length + 1;
        }
        ++pos;
    }

    // Walk the best path back, then emit it forward.
    std::vector<uint32_t> path;
    for (std::size_t p = size; p > 0; p = steps[p].from) path.push_back(static_cast<uint32_t>(p));
    std::reverse(path.begin(), path.end());

    std::vector<unsigned char> out;
    out.reserve(size / 2 + 16);
    bit_writer w(out);
    for (uint32_t end : path) {
        const step& s = steps[end];
        const std::size_t len = end - s.from;
        switch (s.code) {
        case k_literal:
            w.bit(0);
            w.byte(data[s.from]);
            break;
        case k_zero:
        case k_near:
            w.bit(1), w.bit(1), w.bit(1);
            // The offset is 0 for a zero byte and 1..15 for a copied one.
            for (int k = 3; k >= 0; --k) w.bit((s.offset >> k) & 1u);
            break;
        case k_short:
            w.bit(1), w.bit(1), w.bit(0);
            // Offset 5 with length 3 gives 5 x 2 + 1 = 11. The offset is at least 1, so the byte
            // is never 0.
            w.byte((s.offset << 1) | static_cast<unsigned>(len - 2));
            break;
        case k_pair:
            w.bit(1), w.bit(0);
            w.gamma((s.offset >> 8) + 3);
            w.byte(s.offset & 0xFFu);
            w.gamma(s.offset < 128 ? len - 2 : len);
            break;
        case k_repeat:
            w.bit(1), w.bit(0);
            w.gamma(2);
            w.gamma(len);
            break;
        }
    }
    // The end code is a short match with byte 0, which no real short match produces.
    w.bit(1), w.bit(1), w.bit(0);
    w.byte(0);
    return out;
}
