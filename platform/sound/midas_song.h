// The playing song as an output moves it on: mixed into samples when someone listens,
// or, when nobody does, only its syncs at the times the module's timing gives them,
// which costs no mixing. Both report each sync in the block where its row begins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/midas_player.h"

class midas_song {
public:
    virtual ~midas_song() = default;
    // Moves the song on by frames; when out is not null it receives them as interleaved
    // 16-bit stereo (silence past the end or without mixing). Syncs go to sink.
    virtual void advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) = 0;
    // Moves play to the start of (order, row); the first skip_count syncs of value
    // skip_value on that row count as heard.
    virtual void seek(int order, int row, unsigned skip_value, int skip_count) = 0;
    // Moves play to song frame `frame` from the song's start (the song played once from
    // its start, as if played through); the syncs of rows begun before it count as
    // heard. position() is then frame.
    virtual void seek_frame(uint64_t frame) = 0;
    virtual uint64_t position() const = 0;   // frames moved on since play started
    // Song frames from the song's start to where play is (position() unless sought).
    virtual uint64_t time() const = 0;
    // Frames from position() to the block holding the next sync, when that is known
    // without mixing; -1 when it is not (or no sync is left).
    virtual int64_t frames_to_next_sync() const { return -1; }
    // Frames from position() to the song's end, when known without mixing; -1 otherwise.
    virtual int64_t frames_to_end() const { return -1; }
    virtual bool mixed() const = 0;
    // The song has played to its end (a looping song never has).
    virtual bool ended() const = 0;
};

std::unique_ptr<midas_song> midas_song_mixed(midas_module* m, int rate, bool loop);
// Null when the module's own timing cannot give every sync's time exactly (a pattern
// loop plays rows more than once, or times do not follow play order): mix it then.
std::unique_ptr<midas_song> midas_song_timed(midas_module* m, int rate);

// The syncs of a song played once from its start, in play order: the sample frame where
// each row's first tick starts, from the module's timing. False as for midas_song_timed.
struct midas_timed_sync {
    uint64_t at;
    unsigned value, order, row;
};
bool midas_sync_times(midas_module* m, int rate, std::vector<midas_timed_sync>& out);
