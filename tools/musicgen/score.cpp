// The score notation: parsing of note names, chord symbols and token lines, voice
// leading for the pads, and the cut of the finished rows into XM patterns.
#include "tools/musicgen/score.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace score {
namespace {

// Turns compact text into cells of a growing grid, stored row after row with one cell per channel,
// and finally slices that grid into patterns. The melody, drum, pad, bass and arpeggio writers
// place their notes through play(), which checks the range and encodes volume and panning, and all
// access to single cells goes through cell(), which extends the grid on demand. Chords come from a
// Progression looked up by row. A channel's pan must be set before its notes are written, because
// play() reads it at once.
std::vector<std::string_view> split(std::string_view s, char sep = ' ') {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == sep) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != sep) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Pitch class of a leading note letter with optional accidental; advances `pos`.
int pitch_class(std::string_view s, size_t& pos) {
    // Semitones above C, indexed from 'A', so A is 9 and C is 0.
    static constexpr int letters[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (pos >= s.size() || s[pos] < 'A' || s[pos] > 'G') throw std::invalid_argument("bad note name");
    int pc = letters[s[pos] - 'A'];
    ++pos;
    if (pos < s.size() && s[pos] == '#') { ++pc; ++pos; }
    else if (pos < s.size() && s[pos] == 'b') { --pc; ++pos; }
    // Adding 12 first keeps Cb from going negative: 0 - 1 becomes 11, while B# wraps from 12 to 0.
    return (pc + 12) % 12;
}

// The lowest note of pitch class `pc` at or above `floor`.
int place_above(int pc, int floor) {
    // Needs pc in 0..11, or the loop would never end; it then climbs at most 11 steps. From floor
    // 49 (C-4), pc 7 gives 56 (G-4).
    int n = floor;
    while ((n - 1) % 12 != pc) ++n;  // XM note 1 is C-0
    return n;
}

}  // namespace

int note(std::string_view name) {
    size_t pos = 0;
    const int pc = pitch_class(name, pos);
    if (pos < name.size() && name[pos] == '-') ++pos;
    if (pos >= name.size() || name[pos] < '0' || name[pos] > '7') throw std::invalid_argument("bad octave");
    const int octave = name[pos] - '0';
    // "Cb"/"B#" cross the octave line the way musicians read them.
    int n = octave * 12 + pc + 1;
    // The pitch class has already wrapped, so the octave is put right here: Cb4 comes out as 60
    // and drops to 48 (B-3), B#3 as 37 and rises to 49 (C-4).
    if (name[0] == 'C' && pc == 11) n -= 12;
    if (name[0] == 'B' && pc == 0) n += 12;
    // The octave shift can leave the range even with a valid digit: Cb0 gives 0 and B#7 gives 97.
    if (n < 1 || n > 96) throw std::invalid_argument("note out of range");
    return n;
}

Chord chord(std::string_view symbol) {
    // Whatever follows the root must match a key exactly, and an empty rest means major. Each
    // entry has at least three intervals with the third or suspended tone at index 1, which
    // bassline() and pads() depend on.
    static const std::map<std::string_view, std::vector<int>> qualities = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},     {"maj7", {0, 4, 7, 11}},   {"m9", {0, 3, 7, 10, 14}},
        {"maj9", {0, 4, 7, 11, 14}}, {"add9", {0, 4, 7, 14}}, {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},  {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},      {"madd9", {0, 3, 7, 14}},
    };
    size_t pos = 0;
    Chord c;
    c.root = pitch_class(symbol, pos);
    const auto q = qualities.find(symbol.substr(pos));
    if (q == qualities.end()) throw std::invalid_argument("unknown chord quality");
    c.intervals = q->second;
    return c;
}

Progression::Progression(std::string_view bars) {
    for (std::string_view bar : split(bars)) {
        const auto halves = split(bar, '|');
        // "Gm7|C" as the third bar gives a step of 8 and so changes at rows 32 and 40.
        const int step = rows_per_bar / int(halves.size());
        for (size_t h = 0; h < halves.size(); ++h)
            changes_.emplace_back(bars_ * rows_per_bar + int(h) * step, chord(halves[h]));
        ++bars_;
    }
}

const Chord& Progression::at(int row) const {
    const Chord* current = &changes_.front().second;
    for (const auto& [start, c] : changes_) {
        // Changes are stored in rising row order, so the first later one ends the search; a row
        // past the end gets the last chord. The result refers to the stored element, and pads()
        // compares these addresses.
        if (start > row) break;
        current = &c;
    }
    return *current;
}

Score::Score(int channels, int sync_channel)
    : channels_(channels), sync_channel_(sync_channel), pans_(size_t(channels), -1), last_pad_(size_t(channels)) {}

// Only ever extends. Because the grid is row-major, the added rows land at the end and existing
// cells keep their indices.
void Score::grow(int rows) {
    if (rows <= rows_) return;
    rows_ = rows;
    cells_.resize(size_t(rows_) * size_t(channels_));
}

xm::Cell& Score::cell(int channel, int row) {
    if (channel < 0 || channel >= channels_ || row < 0) throw std::out_of_range("cell outside the score");
    // Growing may move the storage, so a reference returned earlier must not be used after a call
    // that reaches a later row.
    grow(row + 1);
    return cells_[size_t(row) * size_t(channels_) + size_t(channel)];
}

void Score::play(int channel, int row, int n, int instrument, int volume) {
    if (n < 1 || n > 96) throw std::invalid_argument("note outside C-0..B-7");
    xm::Cell& c = cell(channel, row);
    c.note = uint8_t(n);
    c.instrument = uint8_t(instrument);
    // XM's volume column writes "set volume" as 0x10 plus 0..64, so volume 40 is stored as 0x38.
    c.volume = uint8_t(0x10 + std::clamp(volume, 0, 64));
    // A pan of -1 means none was set. The sync channel is left out because panning would take the
    // effect column that sync() needs.
    if (pans_[size_t(channel)] >= 0 && channel != sync_channel_) {
        c.effect = 0x08;
        c.param = uint8_t(pans_[size_t(channel)]);
    }
}

void Score::off(int channel, int row) {
    xm::Cell& c = cell(channel, row);
    // Clearing first removes any old instrument, volume and effect, so the cell holds nothing but
    // the key off.
    c = xm::Cell{};
    c.note = xm::key_off;
}

void Score::effect(int channel, int row, int e, int param) {
    xm::Cell& c = cell(channel, row);
    c.effect = uint8_t(e);
    c.param = uint8_t(param);
}

void Score::sync(int row, int value) {
    xm::Cell& c = cell(sync_channel_, row);
    // A cell has one effect slot. A second sync on the same row is accepted and replaces the
    // value; any other effect there is an error.
    if (c.effect && c.effect != xm::effect_sync) throw std::logic_error("sync row already has an effect");
    c.effect = xm::effect_sync;
    c.param = uint8_t(value);
    // Rows are recorded in call order, without sorting, so cues must be placed in song order to be
    // numbered that way.
    if (value == sync_cue) cues_.push_back(row);
}

int Score::melody(int channel, int row, std::string_view tokens, int instrument, int volume, int transpose) {
    int r = row;
    for (std::string_view t : split(tokens)) {
        if (t == "-") {
            off(channel, r);
        } else if (t != ".") {
            int vol = volume;
            // "D5:40" splits into the note D5 and volume 40, for this token alone; the next token
            // starts again from the line's volume.
            if (const size_t colon = t.find(':'); colon != std::string_view::npos) {
                vol = std::atoi(std::string(t.substr(colon + 1)).c_str());
                t = t.substr(0, colon);
            }
            play(channel, r, note(t) + transpose, instrument, vol);
        }
        // Every token uses up a row, "." included, so the return value can serve as the offset of
        // the next phrase.
        ++r;
    }
    return r - row;
}

void Score::echo(int from, int to, int first_row, int rows, int delay, int volume_percent) {
    for (int r = first_row; r < first_row + rows; ++r) {
        // Copied, not referenced, because writing a later row can move the grid's storage.
        const xm::Cell src = cell(from, r);
        if (src.note == xm::key_off) {
            off(to, r + delay);
        } else if (src.note) {
            // The 0x10 offset comes off before scaling: 0x40 is volume 48, and 50 percent gives
            // 24. Effects aren't copied; play() applies the target channel's own pan.
            play(to, r + delay, src.note, src.instrument, (src.volume - 0x10) * volume_percent / 100);
        }
    }
}

void Score::drums(int channel, int row, std::string_view pattern, const Kit& kit) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        const auto hit = kit.find(pattern[i]);
        // A character without a kit entry leaves its cell untouched, so a second pattern can be
        // laid over the first.
        if (hit != kit.end()) play(channel, row + int(i), hit->second.note, hit->second.instrument, hit->second.volume);
    }
}

void Score::pads(int first, int row, const Progression& p, int instrument, int volume, int centre) {
    constexpr int voices = 4;
    // Holds the four sounding notes followed by the row where the last progression ended, kept
    // under the group's first channel.
    std::vector<int>& last = last_pad_[size_t(first)];
    // Voices carry over only from a progression that ended exactly here.
    if (!last.empty() && last.back() != row) last.clear();
    std::vector<int> previous;
    if (!last.empty()) previous.assign(last.begin(), last.begin() + voices);
    const int end = row + p.bars() * rows_per_bar;
    for (int r = row; r < end; ++r) {
        // Compares addresses, not contents: a chord repeated in the next bar is a new element and
        // is voiced again, and the unchanged voices are then held further down.
        if (r > row && &p.at(r - row) == &p.at(r - row - 1)) continue;
        std::vector<int> tones = p.at(r - row).intervals;
        // Five tones don't fit four voices, and the fifth is the one given up: m9 {0, 3, 7, 10,
        // 14} becomes {0, 3, 10, 14}.
        if (const auto fifth = std::find(tones.begin(), tones.end(), 7); tones.size() > voices && fifth != tones.end())
            tones.erase(fifth);
        // A triad gets its root doubled an octave up: {0, 4, 7} becomes {0, 4, 7, 12}.
        tones.resize(std::min<size_t>(tones.size(), voices));
        while (tones.size() < voices) tones.push_back(tones[tones.size() - 3] + 12);
        const int root = p.at(r - row).root;
        // Try every inversion in the octaves around the centre; keep the one that moves
        // the voices least and stays near the centre.
        std::vector<int> best;
        int best_cost = 1 << 30;
        for (int inversion = 0; inversion < voices; ++inversion) {
            for (int start = centre - 12; start <= centre; ++start) {
                std::vector<int> v;
                int floor = start;
                for (int i = 0; i < voices; ++i) {
                    const int pc = (root + tones[size_t((inversion + i) % voices)]) % 12;
                    int n = place_above(pc, floor);
                    // The lowest voice must sit exactly on the start note, so starts of another
                    // pitch class are dropped here. The upper voices each take the nearest fitting
                    // note above the one before, which keeps them in rising order.
                    if (i == 0 && n != start) break;
                    v.push_back(n);
                    floor = n + 1;
                }
                if (v.size() != voices) continue;
                int cost = 0, sum = 0;
                for (int i = 0; i < voices; ++i) {
                    sum += v[size_t(i)];
                    // A semitone of movement costs twice as much as a semitone of average distance
                    // from the centre; with no previous chord only the centre counts.
                    if (!previous.empty()) cost += 2 * std::abs(v[size_t(i)] - previous[size_t(i)]);
                }
                cost += std::abs(sum / voices - centre);
                // The strict test lets the first of equal candidates win. For a C triad around 49
                // with nothing before it, {41, 44, 49, 61} averages 48 and costs 1, and the later
                // {37, 49, 53, 56} only ties.
                if (cost < best_cost) { best_cost = cost; best = v; }
            }
        }
        for (int i = 0; i < voices; ++i) {
            xm::Cell& c = cell(first + i, r);
            if (!previous.empty() && previous[size_t(i)] == best[size_t(i)]) {
                // The preceding pads() call ended with a key off on this row; it has to go, or the
                // held note would stop here.
                if (c.note == xm::key_off) c = xm::Cell{};
                continue;
            }
            play(first + i, r, best[size_t(i)], instrument, volume);
        }
        previous = best;
    }
    // Releases the voices just after the last bar, unless something is already written there.
    // Looking at that row extends the score to end + 1 rows.
    for (int i = 0; i < voices; ++i)
        if (cell(first + i, end).note == 0) off(first + i, end);
    last = previous;
    last.push_back(end);
}

void Score::bassline(int channel, int row, const Progression& p, std::string_view figure, int instrument,
                     int volume, int low) {
    const auto tokens = split(figure);
    for (int r = 0; r < p.bars() * rows_per_bar; ++r) {
        // The figure repeats by its own token count: 16 tokens start afresh each bar, 8 tokens
        // twice per bar.
        const std::string_view t = tokens[size_t(r) % tokens.size()];
        if (t == ".") continue;
        if (t == "-") { off(channel, row + r); continue; }
        const Chord& c = p.at(r);
        // The root lies within low..low + 11. With low 25 (C-2) a G chord gives 32, and '5' then
        // plays 39 (D-3).
        const int root = place_above(c.root, low);
        int n = root;
        switch (t[0]) {
            case '5': n = root + 7; break;
            case '8': n = root + 12; break;
            // Index 1 is the suspended tone in a sus chord, so '3' on sus4 plays the fourth.
            case '3': n = root + c.intervals[1]; break;
            // A three-note chord has no fourth interval, so '7' falls back to the octave.
            case '7': n = root + (c.intervals.size() > 3 ? c.intervals[3] : 12); break;
            default: break;
        }
        play(channel, row + r, n, instrument, volume);
    }
}

void Score::arpeggio(int channel, int row, const Progression& p, std::string_view figure, int instrument,
                     int volume, int base) {
    const auto tokens = split(figure);
    for (int r = 0; r < p.bars() * rows_per_bar; ++r) {
        const std::string_view t = tokens[size_t(r) % tokens.size()];
        if (t == ".") continue;
        if (t == "-") { off(channel, row + r); continue; }
        const Chord& c = p.at(r);
        const int index = t[0] - '1';
        const int size = int(c.intervals.size());
        // Digits beyond the chord's size wrap into higher octaves: '5' on a C triad with base 49
        // has index 4, so it takes interval 4 plus 12 and plays 65 (E-5).
        play(channel, row + r, place_above(c.root, base) + c.intervals[size_t(index % size)] + 12 * (index / size),
             instrument, volume);
    }
}

xm::Module Score::build(const std::string& name, int speed, int bpm) const {
    xm::Module m;
    m.name = name;
    m.channels = channels_;
    m.default_speed = speed;
    m.default_bpm = bpm;
    // Breaks may be added in any order and more than once. Adding 0 and the row count, sorting and
    // removing duplicates gives the section borders; with a break at 80 in 200 rows the patterns
    // start at 0, 64, 80 and 144.
    std::vector<int> cuts = breaks_;
    cuts.push_back(0);
    cuts.push_back(rows_);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        for (int start = cuts[i]; start < cuts[i + 1]; start += 64) {
            xm::Pattern p;
            p.rows = std::min(64, cuts[i + 1] - start);
            p.cells.assign(cells_.begin() + ptrdiff_t(start) * channels_,
                           cells_.begin() + ptrdiff_t(start + p.rows) * channels_);
            const auto same = std::find(m.patterns.begin(), m.patterns.end(), p);
            // If no equal pattern is found, this index is the current pattern count, which is the
            // place the new one takes on the next line. The push must come second, as it
            // invalidates the iterator.
            m.orders.push_back(uint8_t(same - m.patterns.begin()));
            if (same == m.patterns.end()) m.patterns.push_back(std::move(p));
        }
    }
    return m;
}

}  // namespace score
