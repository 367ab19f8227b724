// The sound kit's front end (platform/sound/midas_kit.cpp) and the outputs it plays through,
// each one a record of routines in a small module of its own: the device and silent
// outputs of the native build, the page's of the browser build, and the front end's own
// frame output for headless runs. The front end holds what every output shares: the
// song, the sync queue, the music clock with its pause, the mute and the volume.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_config.h"
#include "platform/sound/midas_player.h"
#include "platform/sound/midas_song.h"
#include "platform/sound/midas_sync_queue.h"

// How far an output's listener has heard the music.
enum class midas_heard {
    none,      // the output keeps no such clock (and fires its syncs itself)
    not_yet,   // it will: the first played sample has not been heard yet
    heard,     // frames says how many song frames have been heard since play began
};

// Routines an output has no use for are null.
struct midas_output {
    const char* name = "";
    bool heard = false;            // someone hears what it plays, so the song is mixed
    bool follows_frames = false;   // the music moves on with the presented frames (headless)
    // Stopped and started again, it plays on from where the song was moved meanwhile: a
    // seek forward keeps the run (else the program starts again at the frame).
    bool plays_on = false;
    bool (*usable)() = nullptr;    // false: pass it by (a device that failed earlier in the run)
    int (*rate)() = nullptr;                             // the sample rate it plays at
    void (*open)() = nullptr;                            // brings it up (a device that fails gives way to silence)
    void (*list)(std::vector<std::string>&) = nullptr;   // output names for the set-up dialogue
    void (*start)() = nullptr;                           // the song is set: it begins to move on
    void (*stop)() = nullptr;                            // on return nothing of the output touches the song
    void (*locked)(void (*fn)(void*), void* arg) = nullptr;   // runs fn with the renderer held off the song
    void (*pause)(bool paused) = nullptr;                // the music clock has just stopped or gone on
    void (*moved)() = nullptr;                           // the song was sought (under locked)
    void (*wake)() = nullptr;                            // syncs may be due that were not (a callback, a seek)
    void (*volume)() = nullptr;                          // the volume or the mute changed
    // After each presented frame n while the music plays, before the front end fires
    // what is due by the heard clock: the frame output moves the song on here.
    void (*frame)(uint64_t presented) = nullptr;
    // The heard clock. An output that has one queues its syncs at the song frame of
    // their row, and the front end fires them after the presented frame whose music
    // time holds them; the frame clock holds each frame to its turn on this clock.
    midas_heard (*heard_frames)(uint64_t& frames) = nullptr;
    bool (*paced)() = nullptr;   // the frames are held to the heard clock (a frame rate is set)
    void (*fired)(unsigned value, uint64_t frame) = nullptr;   // a sync of the heard clock has just fired
    void (*close)() = nullptr;
};

// The outputs this build has for a window, best first, up to a null: the front end
// takes the first that plays sound (or, with --nosound, the first that does not, else
// the first). Each build's output modules define it.
extern const midas_output* const midas_window_outputs[];

struct midas_kit_state {
    midas_config config;
    bool config_bad = false;
    const midas_output* out = nullptr;
    int rate = 48000;
    bool open = false;
    bool quit_hooked = false;

    std::unique_ptr<midas_song> song;   // the renderer reads it under the output's lock
    midas_module* module = nullptr;     // the module song plays
    // Whether MIDASseekSync moved the song (a later part's start), and the syncs fired
    // before play started or was sought.
    bool sought = false;
    uint64_t fired_base = 0;
    std::atomic<uint64_t> mixed_to{0};  // the song's position, for the main thread to read
    std::atomic<int> frame_rate{70};    // the frame clock's, while the song plays
    std::atomic<uint64_t> song_end{0};  // the position of the piece the song ended in
    std::atomic<bool> song_end_seen{false};
    std::atomic<MIDASsyncCallback> callback{nullptr};
    midas_sync_queue queue;

    // The music clock: the wall clock less the time spent paused.
    const midas_wall_clock* wall = nullptr;
    std::atomic<bool> paused{false};
    std::atomic<int64_t> offset{0}, frozen{0};

    std::atomic<bool> muted{false};
    std::atomic<int> volume{100};
};

// The one state, made at its first use (the output modules bind to it as they start up)
// and never destroyed: an exit may come while the audio side still runs.
midas_kit_state& midas_kit();

constexpr std::size_t midas_block_frames = 1024;   // the most mixed at once for a tap

int64_t midas_music_now();
void midas_music_wait_until(int64_t t);   // never: until woken
int64_t midas_frames_to_ns(uint64_t frames);
int64_t midas_ns_for_frames(uint64_t frames);   // the first moment at which frames have passed
uint64_t midas_frames_in_ns(int64_t ns);
// Moves the song on by frames, through the taps when it is mixed; syncs go to sink.
void midas_advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user);
// A sink that queues each sync at the song frame of its row (for a heard clock).
void midas_sink_heard(const midas_event& e, void* user);
// The volume as heard: 0 when muted.
int midas_heard_volume();
void midas_run_now(void (*fn)(void*), void* arg);   // a locked for an output whose renderer is the caller
