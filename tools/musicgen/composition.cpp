// The show's music: about three and a half minutes in D minor, lifting to E minor for
// the second half. Each section scores one stretch of the show; the W99 cues that move
// the show on sit on the section lines (bar numbers in the comments; one bar = 1.92 s).
//
//   bars   0-4   rain        rain, warm pad, bell droplets          cue 1 at bar 5
//   bars   5-12  boat        pad, sub bass, pluck arpeggio, ticks   cue 2 at bar 13
//   bars  13-19  portraits   soft lead melody, light beat, riser    cue 3 at bar 20
//   bars  20-31  metaballs   breath, then a four-on-the-floor build cue 4 at bar 32
//   bars  32-39  logo        theme A over the full groove          cues 5, 6 at 36, 40
//   bars  40-43  white fade  breakdown, riser and snare roll
//   bars  44-53  dune        driving theme B, rolling bass          cue 7 at bar 54
//   bars  54-63  tunnel      theme A in E minor, harder drums       cue 8 at bar 64
//   bars  64-75  voxel       wide strings, long theme C             cue 9 at bar 76
//   bars  76-85  face        breakdown: bell, pluck, rain again     cue 10 at bar 86
//   bars  86-95  zoom blur   build back up, call and answer         cue 11 at bar 96
//   bars  96-107 finale      theme A in full, cadence to E major    cue 12 on the last row
#include "tools/musicgen/composition.h"

#include <string>

#include "tools/musicgen/score.h"
#include "tools/musicgen/synth.h"

namespace composition {
namespace {

using score::Kit;
using score::Progression;
using score::Score;

// Instruments, in the module's order (1-based).
enum Ins { KICK = 1, SNARE, CHAT, OHAT, CRASH, TOM, BASS, SUB, WARM, STRINGS, LEAD, PLUCK, BELL, RAIN, SWEEP };

// Channels.
enum Ch { K = 0, SN, HH, CY, BS, PAD, ARP = PAD + 4, ARPECHO, LD, LDECHO, BL, SW, FX, CHANNELS };

// Writes the whole tune into one shared Score. Twelve section functions place pads, bass,
// arpeggios, melodies and drums at absolute rows, with groove, roll and melody_bars turning text
// or ranges into notes. Sections share channels, so the bars a part covers must not run into the
// next part on the same channel. compose calls the sections, adds cues and pattern breaks, builds
// the module, checks its length and attaches the instruments. Rows count from zero at 16 to a bar,
// so bar 13 starts at row 208.
constexpr int bar(int b) { return b * score::rows_per_bar; }

// Kick, snare, hats, crash, rain and sweep are played at this one pitch; only the toms change
// pitch within the drum kits.
const int C4 = score::note("C4");

// Each letter gives instrument, note and volume, in that order, whereas Score::play takes the note
// before the instrument. Volumes stop at 64, the XM maximum.
const Kit kick_kit = {{'X', {KICK, C4, 64}}, {'x', {KICK, C4, 54}}, {'o', {KICK, C4, 38}}};
const Kit snare_kit = {{'X', {SNARE, C4, 60}}, {'x', {SNARE, C4, 46}}, {'o', {SNARE, C4, 18}}};
// Here "o" picks the open hat, not a softer hit as in the kick and snare kits; "c" is the accented
// closed hat.
const Kit hat_kit = {{'c', {CHAT, C4, 40}}, {'x', {CHAT, C4, 26}}, {'o', {OHAT, C4, 34}}};
// Toms share the cymbal channel. The letters h, m and l fall from F4 through C4 to G3, so a fill
// written in that order descends.
const Kit cymbal_kit = {{'C', {CRASH, C4, 56}}, {'c', {CRASH, C4, 36}}, {'h', {TOM, score::note("F4"), 50}},
                        {'m', {TOM, score::note("C4"), 50}}, {'l', {TOM, score::note("G3"), 52}}};

// A drum line repeated over `bars` bars; "|" separates per-bar variations, used in turn.
void groove(Score& s, int channel, int first_bar, int bars, std::string_view bars_text, const Kit& kit) {
    std::vector<std::string_view> variants;
    size_t i = 0;
    // Splits at each "|". For "ab|cd" the pieces start at 0 and 3; the second find fails and is
    // clamped to the length 5, then i becomes 6 and the loop ends. With "<=", even an empty text
    // gives one empty variation, so the modulo below never divides by zero.
    while (i <= bars_text.size()) {
        const size_t j = std::min(bars_text.find('|', i), bars_text.size());
        variants.push_back(bars_text.substr(i, j - i));
        i = j + 1;
    }
    // Variations are counted from first_bar, not from the start of the song: five bars over two
    // variations give 1 2 1 2 1.
    for (int b = 0; b < bars; ++b) s.drums(channel, bar(first_bar + b), variants[size_t(b) % variants.size()], kit);
}

// A snare roll whose volume rises across `rows` rows, every `step` rows.
void roll(Score& s, int row, int rows, int step, int from, int to) {
    // Integer steps that stop short of `to`: 8 rows, step 2, from 30 to 44 give 30, 33, 37, 40. A
    // following roll can therefore start at 44 without repeating a volume.
    for (int r = 0; r < rows; r += step) s.play(SN, row + r, C4, SNARE, from + (to - from) * r / rows);
}

// Plays one string per bar. Each string is placed at its own bar line, so a change inside one bar
// does not shift the later ones. transpose applies to all bars alike; theme_a uses 2 to go from D
// minor to E minor.
void melody_bars(Score& s, int channel, int first_bar, const std::vector<std::string>& bars, int instrument,
                 int volume, int transpose = 0) {
    for (size_t b = 0; b < bars.size(); ++b)
        s.melody(channel, bar(first_bar + int(b)), bars[b], instrument, volume, transpose);
}

// Themes, one string per bar.
const std::vector<std::string> theme_a = {
    "A4 . . . D5 . . . E5 . F5 . . . E5 .",  "D5 . . . . . . . C5 . D5 . F5 . . .",
    "C5 . . . A4 . . . . . G4 . A4 . . .",   "G4 . . . . . . . E4 . F4 . G4 . . .",
    "A4 . . . D5 . . . E5 . F5 . . . A5 .",  "G5 . . . F5 . . . D5 . . . F5 . G5 .",
    "A5 . . . . . G5 . F5 . E5 . . . D5 .",  "E5 . . . . . . . C#5 . . . . . - .",
};
// Eight space-separated entries for theme_a's eight bars; Gm|C puts two chords in the seventh.
const char* const theme_a_chords = "Dm Bb F C Dm Bb Gm|C A";
// The same chords a whole tone higher, for theme_a played with transpose 2. A change to one
// progression needs the matching change in the other.
const char* const theme_a_chords_e = "Em C G D Em C Am|D B";

// Ten bars of sixteen tokens, one token per row, to fill bars 44 to 53 of dune_section.
const std::vector<std::string> theme_b = {
    "D5 . D5 . F5 . D5 . G5 . F5 . D5 . C5 .",  "D5 . . . . . . . Bb4 . C5 . D5 . F5 .",
    "E5 . E5 . G5 . E5 . A5 . G5 . E5 . C5 .",  "E5 . . . . . . . - . . . C5 . D5 .",
    "F5 . F5 . A5 . F5 . D6 . C6 . A5 . F5 .",  "G5 . . . F5 . . . D5 . . . F5 . G5 .",
    "A5 . . . G5 . . . E5 . . . G5 . C6 .",     "C#6 . . . . . . . . . . . - . . .",
    "Bb5 . A5 . G5 . F5 . G5 . . . D5 . . .",   "E5 . . . . . . . C#5 . . . E5 . G5 .",
};

// Twelve bars written at sounding pitch in the second half's key, so voxel_section passes no
// transpose. The last bar's D#5, F#5 and A5 are notes of the B7 chord under it.
const std::vector<std::string> theme_c = {
    "G5 . . . . . . . E5 . . . G5 . . .",   "A5 . . . . . . . F#5 . . . D5 . . .",
    "B5 . . . . . . . . . . . A5 . G5 .",   "D5 . . . . . . . . . . . . . . .",
    "E5 . . . G5 . . . B5 . . . C6 . . .",  "B5 . . . A5 . . . F#5 . . . D5 . . .",
    "F#5 . . . . . . . D5 . . . B4 . . .",  "E5 . . . . . . . . . . . . . . .",
    "G5 . . . . . E5 . G5 . . . A5 . . .",  "A5 . . . . . F#5 . A5 . . . B5 . . .",
    "B5 . . . . . . . . . . . A5 . . .",    "D#5 . . . . . . . F#5 . . . A5 . . .",
};

void rain_section(Score& s) {
    // This note is given no end here; metaballs_section releases the channel at bar 20, so the two
    // belong together.
    s.play(FX, 0, C4, RAIN, 46);
    // A held low D under the rain from the first second, so the show never opens on hiss alone.
    s.play(BS, 0, score::note("D2"), SUB, 30);
    // Four chords from bar 1 to bar 4, which leaves the first bar without a pad.
    s.pads(PAD, bar(1), Progression("Dm9 Bbmaj7 Fmaj9 C6"), WARM, 34, score::note("A4"));
    s.bassline(BS, bar(1), Progression("Dm9 Bbmaj7 Fmaj9 C6"), "R . . . . . . . . . . . . . . .", SUB, 34,
               score::note("C2"));
    const std::vector<std::string> droplets = {
        ". . . . . . . . A5:30 . . . . . . .",        "D6:34 . . . A5:24 . . . . . F5:28 . . . . .",
        ". . D6:30 . . . . . C6:28 . . . A5:24 . . .", "F6:30 . . . . . E6:26 . C6:26 . . . . . G5:22 .",
        "E6:30 . . . . . D6:26 . . . . . A5:24 . . .",
    };
    // The five strings cover bars 0 to 4, and the echo below spans the same five bars. It goes to
    // LDECHO, which is free because no lead plays before bar 13.
    melody_bars(s, BL, 0, droplets, BELL, 30);
    s.echo(BL, LDECHO, bar(0), bar(5), 3, 45);
}

// Eight chords cover bars 5 to 12. The bell droplets fill the first four bars, and the hats and
// kick take over for the last four, with a soft crash at bar 9 marking the change.
void boat_section(Score& s) {
    const Progression p("Dm9 Bbmaj7 Fmaj7 C Dm9 Bbmaj7 Gm7 A7sus4|A7");
    s.pads(PAD, bar(5), p, WARM, 32, score::note("A4"));
    s.bassline(BS, bar(5), p, "R . . . . . . . . . . . 5 . . .", SUB, 42, score::note("C2"));
    s.arpeggio(ARP, bar(5), p, "1 . 3 . 5 . 4 . 2 . 3 . 5 . 4 .", PLUCK, 26, score::note("D4"));
    s.echo(ARP, ARPECHO, bar(5), bar(8), 3, 45);
    groove(s, HH, 9, 4, "..x...x...x...x.|..x...x...x.x.x.", hat_kit);
    groove(s, K, 9, 4, "o.........o.....", kick_kit);
    const std::vector<std::string> droplets = {
        ". . . . . . . . . . . . A5:26 . . .", ". . . . F6:26 . . . . . . . . . . .",
        ". . . . . . . . C6:26 . . . . . . .", ". . . . G6:24 . . . E6:22 . . . . . .",
    };
    melody_bars(s, BL, 5, droplets, BELL, 26);
    s.echo(BL, LDECHO, bar(5), bar(4), 3, 45);
    s.play(CY, bar(9), C4, CRASH, 28);
}

// Seven bars, 13 to 19, with seven chord entries and seven melody strings that have to stay in
// step. The two-bar drum variations end on their first one because seven is odd.
void portraits_section(Score& s) {
    const Progression p("Bbmaj7 C Am7 Dm9 Bbmaj7 Gm7|C A7sus4|A7");
    s.pads(PAD, bar(13), p, WARM, 32, score::note("A4"));
    s.bassline(BS, bar(13), p, "R . . . . . R . . . R . . . . .", BASS, 38, score::note("C2"));
    s.arpeggio(ARP, bar(13), p, "1 3 5 3 2 4 5 4 1 3 5 3 2 4 6 4", PLUCK, 22, score::note("D4"));
    s.echo(ARP, ARPECHO, bar(13), bar(7), 3, 40);
    const std::vector<std::string> melody = {
        "D5 . . . . . F5 . A5 . . . G5 . F5 .",   "E5 . . . . . . . G5 . . . C5 . . .",
        "C5 . . . E5 . . . . . D5 . C5 . A4 .",   "D5 . . . . . . . . . . . E5 . F5 .",
        "F5 . . . . . A5 . . . G5 . F5 . D5 .",   "G5 . . . . . . . E5 . . . . . C5 .",
        "D5 . . . . . . . C#5 . . . . . - .",
    };
    melody_bars(s, LD, 13, melody, LEAD, 34);
    s.echo(LD, LDECHO, bar(13), bar(7), 3, 40);
    groove(s, K, 13, 7, "x.......x.x.....|x.......x.......", kick_kit);
    groove(s, SN, 13, 7, "........o.......", snare_kit);
    groove(s, HH, 13, 7, "..x...x...x...x.|..x...x...x...xx", hat_kit);
    // The sweep starts two bars, or 3.84 s, before the next section. The later sweeps at bars 30,
    // 42, 84 and 94 keep the same distance.
    s.play(SW, bar(18), C4, SWEEP, 34);
}

void metaballs_section(Score& s) {
    // Two bars of breath while the water fades out, then the build.
    s.play(CY, bar(20), C4, CRASH, 44);
    s.off(FX, bar(20));
    s.pads(PAD, bar(20), Progression("Dm9 Dm9"), WARM, 36, score::note("A4"));
    s.play(BS, bar(20), score::note("D2"), SUB, 40);
    // One string of 32 tokens, so this single call fills bars 20 and 21.
    s.melody(BL, bar(20), "A5:28 . . . . . . . F5:24 . . . . . . . D5:24 . . . . . . . E5:22 . . . . . . .",
             BELL, 28);
    s.echo(BL, LDECHO, bar(20), bar(2), 3, 45);

    // Ten chords for bars 22 to 31. The bass plays them in two calls with different patterns, four
    // bars and then six, so its chord names must be kept equal to this list.
    const Progression p("Dm Bb F C Dm Bb Gm A Bb C");
    s.pads(PAD, bar(22), p, WARM, 30, score::note("A4"));
    s.bassline(BS, bar(22), Progression("Dm Bb F C"), "R . R . R . R . R . R . 8 . R .", BASS, 42, score::note("C2"));
    s.bassline(BS, bar(26), Progression("Dm Bb Gm A Bb C"), "R . R 8 R . R 8 R . R 8 R . 5 8", BASS, 44,
               score::note("C2"));
    s.arpeggio(ARP, bar(22), p, "1 2 3 2 4 3 2 3 1 2 3 2 4 3 5 3", PLUCK, 24, score::note("D4"));
    s.echo(ARP, ARPECHO, bar(22), bar(10), 3, 40);
    groove(s, K, 22, 4, "x...x...x...x...", kick_kit);
    groove(s, K, 26, 6, "X...x...X...x...|X...x...X...x.x.", kick_kit);
    groove(s, HH, 22, 4, "..c...c...c...c.", hat_kit);
    groove(s, HH, 26, 6, "x.c.x.c.x.c.x.cx|x.c.x.c.x.o.x.c.", hat_kit);
    // Five bars only, while kick and hats run for six: bar 31 on this channel belongs to the two
    // rolls below.
    groove(s, SN, 26, 5, "....x.......x...|....x.......x..o", snare_kit);
    roll(s, bar(31), 8, 2, 30, 44);
    // The second half of bar 31 doubles the hit rate and takes over at the volume the first roll
    // was heading for: 44, 46 and so on up to 58.
    roll(s, bar(31) + 8, 8, 1, 44, 60);
    s.play(CY, bar(26), C4, CRASH, 40);
    // A call of theme A's opening, answered by the bell, as the hint of what is coming.
    s.melody(LD, bar(26), "A4 . . . D5 . . . E5 . F5 . . . - .", LEAD, 30);
    // Follows theme_a's fifth bar and then lands on the G5 that opens its sixth.
    s.melody(LD, bar(28), "A4 . . . D5 . . . E5 . F5 . . . A5 . G5 . . . . . . . - . . . . . . .", LEAD, 32);
    s.echo(LD, LDECHO, bar(26), bar(6), 3, 40);
    s.play(SW, bar(30), C4, SWEEP, 40);
}

// The full groove of the driving sections.
void full_drums(Score& s, int first_bar, int bars, bool harder) {
    groove(s, K, first_bar, bars, harder ? "X...x...X...x.x.|X...x..xX...x...|X...x...X...x.x.|X.x.x...X...xx.."
                                         : "X...x...X...x...|X...x...X...x.x.",
           kick_kit);
    // In the harder set the busiest snare bar is the fourth. Starting at bar 54 it falls in bars
    // 57 and 61, just before the crashes tunnel_section puts at 58 and 62; the finale lines up the
    // same way at 100 and 104.
    groove(s, SN, first_bar, bars, harder ? "....X.......X...|....X..o....X.o.|....X.......X...|....X..o..X.X.XX"
                                          : "....X.......X...|....X.......X..o",
           snare_kit);
    groove(s, HH, first_bar, bars, harder ? "cxoxcxcxcxoxcxcx|cxcxcxoxcxcxcxox" : "x.c.x.c.x.c.x.c.|x.c.x.c.x.o.x.cx",
           hat_kit);
    // Only the first bar gets a crash here; the callers add their own later ones.
    s.play(CY, bar(first_bar), C4, CRASH, 52);
}

// Eight bars in which theme_a and its chords run through once. The extra crash at bar 36 falls on
// a cue inside the section.
void logo_section(Score& s) {
    const Progression p(theme_a_chords);
    s.pads(PAD, bar(32), p, WARM, 30, score::note("A4"));
    s.bassline(BS, bar(32), p, "R . 8 . R . 8 . R . 8 . R . 8 5", BASS, 46, score::note("C2"));
    s.arpeggio(ARP, bar(32), p, "1 2 3 5 3 2 1 2 3 5 6 5 3 2 3 5", PLUCK, 22, score::note("D4"));
    s.echo(ARP, ARPECHO, bar(32), bar(8), 3, 40);
    melody_bars(s, LD, 32, theme_a, LEAD, 42);
    s.echo(LD, LDECHO, bar(32), bar(8), 3, 40);
    full_drums(s, 32, 8, false);
    s.play(CY, bar(36), C4, CRASH, 48);
    // The tom fill waits for the second half of bar 39, so it leads straight into the hit at bar
    // 40.
    groove(s, CY, 39, 1, "........h.h.m.l.", cymbal_kit);
}

void white_fade_section(Score& s) {
    s.play(CY, bar(40), C4, CRASH, 58);
    // A single kick on the first row; the full groove ended with bar 39 and starts again at bar
    // 44.
    s.play(K, bar(40), C4, KICK, 60);
    const Progression p("Bbmaj7 C Gm7 A7sus4|A7");
    s.pads(PAD, bar(40), p, STRINGS, 30, score::note("A4"));
    s.bassline(BS, bar(40), p, "R . . . . . . . . . . . . . . .", SUB, 44, score::note("C2"));
    // One string of 64 tokens for four bars. The space at the end of the first literal matters,
    // since the literals are joined and the G5 bar's last dot would otherwise run into the next
    // F5.
    s.melody(LD, bar(40),
             "D5 . . . . . . . . . . . F5 . . . E5 . . . . . . . . . . . G5 . . . "
             "F5 . . . . . . . D5 . . . Bb4 . . . A4 . . . . . . . C#5 . . . E5 . . .",
             LEAD, 36);
    s.echo(LD, LDECHO, bar(40), bar(4), 3, 40);
    s.arpeggio(ARP, bar(42), Progression("Gm7 A7"), "1 . 3 . 5 . 3 . 1 3 5 3 1 3 5 8", PLUCK, 22, score::note("D4"));
    s.play(SW, bar(42), C4, SWEEP, 46);
    roll(s, bar(43), 8, 2, 20, 36);
    // Integer division makes the steps slightly uneven: 36, 38, 41, 44, 47, 49, 52, 55.
    roll(s, bar(43) + 8, 8, 1, 36, 58);
}

void dune_section(Score& s) {
    const Progression p("Dm Bb C Am Dm Bb C A7 Gm7 A7");
    s.pads(PAD, bar(44), p, WARM, 28, score::note("A4"));
    s.bassline(BS, bar(44), p, "R . R R 8 . R R R . R R 8 . 5 .", BASS, 46, score::note("C2"));
    // Twelve rows of three-note groups run across the four-row beat, and the last four rows come
    // back down to meet the next bar line.
    s.arpeggio(ARP, bar(44), p, "1 3 5 1 3 5 1 3 5 1 3 5 8 5 3 1", PLUCK, 22, score::note("D4"));
    s.echo(ARP, ARPECHO, bar(44), bar(10), 3, 40);
    melody_bars(s, LD, 44, theme_b, LEAD, 42);
    s.echo(LD, LDECHO, bar(44), bar(10), 3, 40);
    full_drums(s, 44, 10, false);
    s.play(CY, bar(48), C4, CRASH, 46);
    s.play(CY, bar(52), C4, CRASH, 46);
    groove(s, CY, 53, 1, "....h.h.m.m.l.l.", cymbal_kit);
}

void tunnel_section(Score& s) {
    // Eight theme bars plus C and D make ten, for bars 54 to 63. From this section on, the pitches
    // passed to pads, bass and plucked arpeggio move from A4, C2 and D4 to B4, D2 and E4, a whole
    // tone up like the key.
    const Progression p(std::string(theme_a_chords_e) + " C D");
    s.pads(PAD, bar(54), p, STRINGS, 26, score::note("B4"));
    s.bassline(BS, bar(54), p, "R R 8 R R R 8 R R R 8 R R 8 R 8", BASS, 44, score::note("D2"));
    s.arpeggio(ARP, bar(54), p, "1 5 8 5 3 5 8 5 1 5 8 5 3 5 9 5", PLUCK, 20, score::note("E4"));
    s.echo(ARP, ARPECHO, bar(54), bar(10), 3, 40);
    melody_bars(s, LD, 54, theme_a, LEAD, 44, 2);
    // The theme ends with bar 61, so this two-bar tail fills 62 and 63. It is written at final
    // pitch and takes no transpose.
    s.melody(LD, bar(62), "G5 . . . A5 . . . B5 . . . G5 . . . A5 . . . . . . . F#5 . . . D5 . . .", LEAD, 42);
    s.echo(LD, LDECHO, bar(54), bar(10), 3, 40);
    full_drums(s, 54, 10, true);
    s.play(CY, bar(58), C4, CRASH, 48);
    s.play(CY, bar(62), C4, CRASH, 48);
    groove(s, CY, 63, 1, "h.h.h.m.m.m.l.l.", cymbal_kit);
}

void voxel_section(Score& s) {
    const Progression p("Cmaj7 D Em7 G Cmaj7 D Bm7 Em C D B7sus4 B7");
    s.pads(PAD, bar(64), p, STRINGS, 32, score::note("B4"));
    s.bassline(BS, bar(64), p, "R . R . 8 . R . R . R . 8 . 5 .", BASS, 46, score::note("D2"));
    s.arpeggio(ARP, bar(64), p, "1 . 3 . 5 . 8 . 5 . 3 . 5 . 8 .", PLUCK, 24, score::note("E4"));
    s.echo(ARP, ARPECHO, bar(64), bar(12), 3, 40);
    melody_bars(s, LD, 64, theme_c, LEAD, 46);
    s.echo(LD, LDECHO, bar(64), bar(12), 3, 45);
    // Half-time: the snare on the third beat gives the landscape its breadth.
    groove(s, K, 64, 12, "X.......x.x.....|X.......x...x...", kick_kit);
    groove(s, SN, 64, 12, "........X.......|........X.....o.", snare_kit);
    groove(s, HH, 64, 12, "x.c.x.c.x.c.x.c.|x.c.x.c.x.o.x.c.", hat_kit);
    for (int b : {64, 68, 72}) s.play(CY, bar(b), C4, CRASH, 50);
    groove(s, CY, 75, 1, "........h.m.l.l.", cymbal_kit);
}

void face_section(Score& s) {
    const Progression p("Em9 Cmaj7 Am7 Bm7 Em9 Cmaj7 Am7 B7sus4 Cmaj7 B7");
    s.play(CY, bar(76), C4, CRASH, 44);
    s.play(FX, bar(76), C4, RAIN, 26);
    // Releases the rain on the first row of the next section, so it covers all ten bars of this
    // one.
    s.off(FX, bar(86));
    s.pads(PAD, bar(76), p, WARM, 34, score::note("B4"));
    s.bassline(BS, bar(76), p, "R . . . . . . . . . . . . . . .", SUB, 42, score::note("D2"));
    s.arpeggio(BL, bar(76), p, "1 . . 3 . . 5 . . 4 . . 3 . 2 .", BELL, 26, score::note("E5"));
    // The bell's echo goes to ARPECHO because the lead's echo occupies LDECHO here. The plucked
    // arpeggio below therefore gets no echo in this section.
    s.echo(BL, ARPECHO, bar(76), bar(10), 3, 45);
    // Enters at bar 80, so its six chords must match entries five to ten of p.
    s.arpeggio(ARP, bar(80), Progression("Em9 Cmaj7 Am7 B7sus4 Cmaj7 B7"), "1 3 5 3", PLUCK, 18, score::note("E4"));
    const std::vector<std::string> melody = {
        "G5 . . . . . . . F#5 . . . E5 . . .", "E5 . . . . . . . . . . . . . . .",
        "C6 . . . . . . . B5 . . . A5 . . .",  "F#5 . . . . . . . . . . . D5 . . .",
        "G5 . . . B5 . . . A5 . . . G5 . . .", "E5 . . . . . . . G5 . . . . . . .",
        "A5 . . . . . . . C6 . . . B5 . A5 .", "B5 . . . . . . . . . . . - . . .",
    };
    melody_bars(s, LD, 76, melody, LEAD, 30);
    s.echo(LD, LDECHO, bar(76), bar(8), 3, 40);
    groove(s, K, 76, 8, "x...............|x.........x.....", kick_kit);
    groove(s, HH, 80, 6, "..x...x...x...x.", hat_kit);
    s.play(SW, bar(84), C4, SWEEP, 40);
    roll(s, bar(85), 16, 2, 14, 40);
}

void zoom_section(Score& s) {
    const Progression p("Am7 Bm7 Cmaj7 D Am7 Bm7 Cmaj7 D C|D B7sus4|B7");
    s.play(CY, bar(86), C4, CRASH, 50);
    s.pads(PAD, bar(86), p, STRINGS, 28, score::note("B4"));
    // Bass and arpeggio change pattern at different bars, 88 and 90, and each call repeats its
    // share of p. A chord changed in p has to be changed in both.
    s.bassline(BS, bar(86), Progression("Am7 Bm7"), "R . . . R . . . R . . . R . . .", BASS, 42, score::note("D2"));
    s.bassline(BS, bar(88), Progression("Cmaj7 D Am7 Bm7 Cmaj7 D C|D B7sus4|B7"), "R . R 8 R . R 8 R . R 8 R . 5 8",
               BASS, 46, score::note("D2"));
    s.arpeggio(ARP, bar(86), Progression("Am7 Bm7 Cmaj7 D"), "1 . 3 . 5 . 3 . 1 . 3 . 5 . 8 .", PLUCK, 22,
               score::note("E4"));
    s.arpeggio(ARP, bar(90), Progression("Am7 Bm7 Cmaj7 D C|D B7sus4|B7"), "1 3 5 3 2 4 5 8 1 3 5 3 2 4 5 8", PLUCK,
               22, score::note("E4"));
    s.echo(ARP, ARPECHO, bar(86), bar(10), 3, 40);
    const std::vector<std::string> calls = {
        "E5 . G5 . A5 . . . - . . . . . . .",        "F#5 . A5 . B5 . . . - . . . . . . .",
        "G5 . B5 . C6 . . . B5 . A5 . G5 . . .",     "A5 . . . . . . . - . . . . . . .",
        "E5 . G5 . A5 . . . B5 . A5 . G5 . E5 .",    "F#5 . A5 . B5 . . . D6 . B5 . A5 . F#5 .",
        "G5 . . . E5 . . . G5 . . . B5 . . .",       "A5 . . . . . . . . . . . . . . .",
        "C6 . . . . . . . D6 . . . . . . .",         "B5 . . . . . . . . . . . - . . .",
    };
    melody_bars(s, LD, 86, calls, LEAD, 40);
    // The bell answers each call from the other side.
    s.melody(BL, bar(86) + 8, "A5:26 . G5:24 . E5:22 . . .", BELL, 26);
    s.melody(BL, bar(87) + 8, "B5:26 . A5:24 . F#5:22 . . .", BELL, 26);
    s.melody(BL, bar(89) + 8, "A5:26 . F#5:24 . D5:22 . . .", BELL, 26);
    s.echo(LD, LDECHO, bar(86), bar(10), 3, 40);
    groove(s, K, 86, 4, "x...x...x...x...", kick_kit);
    groove(s, K, 90, 6, "X...x...X...x...|X...x...X...x.x.", kick_kit);
    groove(s, HH, 86, 4, "..x...x...x...x.|..x...x...x.x.x.", hat_kit);
    groove(s, HH, 90, 6, "x.c.x.c.x.c.x.c.|x.c.x.c.x.o.x.cx", hat_kit);
    // Stops after bar 94 to leave bar 95 to the rolls.
    groove(s, SN, 90, 5, "....x.......x...|....x.......x..o", snare_kit);
    s.play(SW, bar(94), C4, SWEEP, 46);
    roll(s, bar(95), 8, 2, 30, 46);
    roll(s, bar(95) + 8, 8, 1, 46, 62);
}

void finale_section(Score& s) {
    // Ten bars, 96 to 105, with the closing chord at bar 106 added separately below.
    const Progression p(std::string(theme_a_chords_e) + " Cmaj7 D");
    s.pads(PAD, bar(96), p, STRINGS, 32, score::note("B4"));
    s.bassline(BS, bar(96), p, "R . R R 8 . R R R . R R 8 . 5 .", BASS, 46, score::note("D2"));
    s.arpeggio(ARP, bar(96), p, "1 2 3 5 3 2 1 2 3 5 6 5 3 2 3 5", PLUCK, 22, score::note("E4"));
    s.echo(ARP, ARPECHO, bar(96), bar(10), 3, 40);
    melody_bars(s, LD, 96, theme_a, LEAD, 46, 2);
    s.melody(LD, bar(104), "G5 . . . . . . . E5 . . . G5 . . . A5 . . . F#5 . . . A5 . . . D6 . . .", LEAD, 46);
    s.echo(LD, LDECHO, bar(96), bar(10), 3, 40);
    full_drums(s, 96, 10, true);
    s.play(CY, bar(100), C4, CRASH, 52);
    s.play(CY, bar(104), C4, CRASH, 50);
    groove(s, CY, 105, 1, "h.h.m.m.l.l.l.l.", cymbal_kit);

    // The last chord: E major with the ninth, struck once by everything and left to ring.
    const int end = bar(106);
    s.pads(PAD, end, Progression("Eadd9"), STRINGS, 36, score::note("B4"));
    s.play(BS, end, score::note("E2"), BASS, 48);
    s.play(LD, end, score::note("G#5"), LEAD, 42);
    s.play(BL, end, score::note("E6"), BELL, 32);
    s.play(ARP, end, score::note("E5"), PLUCK, 30);
    s.play(K, end, C4, KICK, 64);
    s.play(CY, end, C4, CRASH, 60);
    // Bass and lead are released 12 rows, or 1.44 s, after the chord. LDECHO is included although
    // it gets no note here, since an echo from bar 105 may still be sounding.
    for (int ch : {int(BS), int(LD), int(LDECHO)}) s.off(ch, end + 12);
}

// The order must match the Ins enum, because notes name instruments by number: the first entry is
// KICK, 1, and the fifteenth is SWEEP, 15.
std::vector<xm::Instrument> instruments() {
    std::vector<xm::Instrument> list = {
        synth::kick(),  synth::snare(),    synth::closed_hat(), synth::open_hat(), synth::crash(),
        synth::tom(),   synth::bass(),     synth::sub_bass(),   synth::warm_pad(), synth::string_pad(),
        synth::lead(),  synth::pluck(),    synth::bell(),       synth::rain(),     synth::sweep(),
    };
    return list;
}

}  // namespace

Song compose() {
    Score s(CHANNELS, FX);
    // Pan runs from 0 to 255 in XM with 128 near the centre. The four pad channels form two
    // mirrored pairs, 72 with 184 and 104 with 152, and the arpeggio and its echo lie on opposite
    // sides.
    s.pan(PAD + 0, 72);
    s.pan(PAD + 1, 184);
    s.pan(PAD + 2, 104);
    s.pan(PAD + 3, 152);
    s.pan(ARP, 92);
    s.pan(ARPECHO, 172);
    s.pan(LDECHO, 84);
    s.pan(BL, 164);
    s.pan(CY, 112);

    rain_section(s);
    boat_section(s);
    portraits_section(s);
    metaballs_section(s);
    logo_section(s);
    white_fade_section(s);
    dune_section(s);
    tunnel_section(s);
    voxel_section(s);
    face_section(s);
    zoom_section(s);
    finale_section(s);

    // The cues. The last one sits on the final row, under the last chord's tail.
    for (int b : {5, 13, 20, 32, 36, 40, 54, 64, 76, 86, 96}) s.sync(bar(b), score::sync_cue);
    // 108 bars of 16 rows end at row 1727, counted from zero.
    const int last_row = bar(108) - 1;
    s.sync(last_row, score::sync_cue);

    // Bars 22, 44 and 106 get a break without a cue, while the cue at bar 36 gets no break.
    for (int b : {5, 13, 20, 22, 32, 40, 44, 54, 64, 76, 86, 96, 106}) s.pattern_break_at_bar(b);

    Song song;
    song.module = s.build("Quillon", speed, bpm);
    // The comparison is exact, so a score that comes out too short is refused as well as one that
    // is too long; 1728 rows are expected.
    if (s.rows() != last_row + 1) throw std::logic_error("notes written past the final row");
    // build's result replaces the whole module, so the instruments have to be attached afterwards.
    song.module.instruments = instruments();
    song.cue_rows = s.cue_rows();
    return song;
}

}  // namespace composition
