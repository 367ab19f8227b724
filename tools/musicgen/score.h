// A tiny score notation on top of the XM pattern grid: notes by name, chords by
// symbol, progressions one chord per bar, melodies and drum lines one token per row
// (a sixteenth note). The composition itself lives in composition.cpp.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/musicgen/xm_writer.h"

namespace score {

inline constexpr int rows_per_beat = 4;
inline constexpr int rows_per_bar = 16;
inline constexpr int sync_cue = 0x99;

// "C-4"/"C4", "F#3", "Bb2" -> XM note number (C-4 = 49).
int note(std::string_view name);

struct Chord {
    int root = 0;                 // pitch class, C = 0
    std::vector<int> intervals;   // from the root, ascending
};
Chord chord(std::string_view symbol);  // "Dm9", "Bbmaj7", "A7sus4", "C", "F#m7"

// One chord per bar; "Gm7|C" splits the bar in two halves.
class Progression {
public:
    explicit Progression(std::string_view bars);
    int bars() const { return bars_; }
    const Chord& at(int row) const;  // row counted from the progression's start

private:
    std::vector<std::pair<int, Chord>> changes_;  // (row, chord)
    int bars_ = 0;
};

struct Hit {
    int instrument;
    int note;
    int volume;
};
using Kit = std::map<char, Hit>;

class Score {
public:
    Score(int channels, int sync_channel);

    xm::Cell& cell(int channel, int row);
    void play(int channel, int row, int note, int instrument, int volume);
    void off(int channel, int row);
    void effect(int channel, int row, int effect, int param);
    void pan(int channel, int pan) { pans_[size_t(channel)] = pan; }
    void sync(int row, int value);
    void pattern_break_at_bar(int bar) { breaks_.push_back(bar * rows_per_bar); }

    // Tokens, one per row from `row`: a note name starts a note, "." holds, "-" is a
    // key off; "D5:40" gives a volume. Returns the number of rows written.
    int melody(int channel, int row, std::string_view tokens, int instrument, int volume, int transpose = 0);
    // An echo of a melody line on another channel: same notes `delay` rows later, quieter.
    void echo(int from_channel, int to_channel, int first_row, int rows, int delay, int volume_percent);
    // One character per row; characters not in the kit are rests.
    void drums(int channel, int row, std::string_view pattern, const Kit& kit);
    // Four-voice chords with smooth voice leading, held across repeated notes.
    void pads(int first_channel, int row, const Progression& p, int instrument, int volume, int centre_note);
    // Per-bar bass figure over the progression: R root, 5 fifth, 8 octave, 3 third,
    // 7 seventh, "." hold, "-" off; repeated every bar.
    void bassline(int channel, int row, const Progression& p, std::string_view figure, int instrument,
                  int volume, int root_octave_note);
    // Arpeggio over the progression: digits index the chord's tones upward from
    // `base_note`'s octave ("1" = root); "." holds; repeated every bar.
    void arpeggio(int channel, int row, const Progression& p, std::string_view figure, int instrument,
                  int volume, int base_note);

    int rows() const { return rows_; }
    const std::vector<int>& cue_rows() const { return cues_; }
    // Cuts the rows into patterns at the break bars and every 64 rows, and folds
    // identical patterns into one.
    xm::Module build(const std::string& name, int speed, int bpm) const;

private:
    void grow(int rows);
    int channels_, sync_channel_;
    int rows_ = 0;
    std::vector<xm::Cell> cells_;  // rows x channels
    std::vector<int> pans_;
    std::vector<int> breaks_;
    std::vector<int> cues_;
    std::vector<std::vector<int>> last_pad_;  // current note per pad voice group
};

}  // namespace score
