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
};

// Loads an XM (or any module libopenmpt reads) from memory; null when it cannot be
// read. Playback is set to play once and stop (no fade-out) with no dither.
midas_module* midas_module_load(const void* data, std::size_t size);
void midas_module_free(midas_module* m);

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
    bool finished() const { return finished_; }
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
};
