// The kit's player: a loaded module with its sync commands found once at load, and a
// renderer that reads the music in chunks of about 1 ms and reports each row start
// that carries sync commands, so the event lands on the tick where the row begins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct openmpt_module;

struct midas_sync_cell {
    int pattern, row, channel;
    unsigned value;   // the W parameter
};

struct midas_module {
    openmpt_module* mod = nullptr;
    std::vector<midas_sync_cell> cells;   // every W, by pattern, row, channel
    // Per pattern, per row: the W values in channel order, and the pattern delay (EEx).
    std::vector<std::vector<std::vector<unsigned>>> syncs;
    std::vector<std::vector<unsigned char>> row_delay;
    // Per pattern, per row: where play goes next when the row ends with a position
    // jump (Bxx, the order) or a pattern break (Dxx, the row); -1 when it does not.
    std::vector<std::vector<int>> row_jump, row_break;
};

// The effect letter of a cell as the format writes it ('W', 'E', ...), 0 when none.
char midas_command_letter(openmpt_module* mod, int pattern, int row, int channel);

// Where the count-th sync command with the given value (from 1) lies in play order,
// following position jumps and pattern breaks from the song's start (loops are not
// followed). on_row is how many commands with that value on that row, in channel
// order, are the count-th or earlier. False when the song has fewer.
bool midas_find_sync(const midas_module* m, unsigned value, int count, int& order, int& row, int& on_row);

// Loads an XM (or any module libopenmpt reads) from memory; null when it cannot be
// read. Playback is set to play once and stop (no fade-out) with no dither.
midas_module* midas_module_load(const void* data, std::size_t size);
void midas_module_free(midas_module* m);

// Reads and loads the module file at path; null (the file and the cause said on
// stderr) when it is not a regular file of a module's size, cannot be played, or its
// song lasts longer than midas_longest_song_seconds: the show is 3 min 31 s, and a song
// far longer is no show's music.
constexpr int midas_longest_song_seconds = 20 * 60;
midas_module* midas_module_read(const char* path);

struct midas_event {
    unsigned value, order, row;
    uint64_t frame;   // sample frame (from the start of the song) of the chunk holding the row start
};

using midas_event_sink = void (*)(const midas_event& event, void* user);

class midas_player {
public:
    midas_player(midas_module* m, int rate, bool loop);
    // Renders frames of interleaved 16-bit stereo into out; past the song's end the rest
    // is silence. Each sync found is passed to sink in channel order.
    void render(int16_t* out, std::size_t frames, midas_event_sink sink, void* user);
    // Moves play to the start of (order, row); the first skip_count syncs of value
    // skip_value on that row are taken as already heard and not reported.
    void seek(int order, int row, unsigned skip_value, int skip_count);
    // Moves play to song frame `frame`: to the start of its row with the notes playing
    // as they would, then on to the frame unheard; the row's syncs, begun before the
    // frame, are not reported. The count of frames rendered is then frame.
    void seek_frame(uint64_t frame);
    bool finished() const { return finished_; }
    midas_module* module() const { return m_; }
    uint64_t position() const { return position_; }   // frames rendered so far
    int rate() const { return rate_; }

private:
    void row_check(uint64_t chunk_start, uint64_t chunk_end, midas_event_sink sink, void* user);

    midas_module* m_;
    int rate_;
    std::size_t chunk_;
    uint64_t position_ = 0;
    bool finished_ = false;
    int last_order_ = -1, last_row_ = -1;
    uint64_t row_seen_end_ = 0, row_length_ = 0;
    unsigned skip_value_ = 0;
    int skip_count_ = 0;
};
