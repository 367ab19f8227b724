// The mixed song wraps the player; the timed one walks a list of sync times that the
// module's timing gives (libopenmpt computes a row's time without rendering).
#include "platform/sound/midas_song.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Moves on by rendering through the player, so syncs are found as the rows begin in the audio.
// position_ counts the frames advanced and is left alone by seek(), while time_ is the place in
// the song; seek_frame() sets both.
class mixed_song final : public midas_song {
public:
    mixed_song(midas_module* m, int rate, bool loop) : player_(m, rate, loop) {}
    void advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) override {
        position_ += frames;   // the player's own count stops at the song's end
        time_ += frames;
        if (out) {
            player_.render(out, frames, sink, user);
            return;
        }
        // The player must render even when nobody takes the samples, as that is how it moves on
        // and finds syncs. 2500 frames go through the buffer as 1024, 1024 and 452.
        int16_t scratch[2 * 1024];
        while (frames > 0) {
            const std::size_t n = std::min<std::size_t>(frames, 1024);
            player_.render(scratch, n, sink, user);
            frames -= n;
        }
    }
    void seek(int order, int row, unsigned skip_value, int skip_count) override {
        player_.seek(order, row, skip_value, skip_count);
        // Order and row do not tell the time, so it is read back from the library once the player
        // has moved there.
        const double seconds = openmpt_module_get_position_seconds(player_.module()->mod);
        time_ = seconds > 0 ? static_cast<uint64_t>(std::llround(seconds * player_.rate())) : 0;
    }
    void seek_frame(uint64_t frame) override {
        player_.seek_frame(frame);
        position_ = time_ = frame;
    }
    uint64_t position() const override { return position_; }
    uint64_t time() const override { return time_; }
    bool mixed() const override { return true; }
    bool ended() const override { return player_.finished(); }

private:
    midas_player player_;
    uint64_t position_ = 0, time_ = 0;
};

// Moves on without rendering, by walking syncs_, which is in time order. next_ is the first sync
// not yet passed, so its time is never before song_at_; the subtractions below rely on that, and
// both seeks must set the two together.
class timed_song final : public midas_song {
public:
    timed_song(midas_module* m, int rate, std::vector<midas_timed_sync> syncs)
        : m_(m), rate_(rate), syncs_(std::move(syncs)),
          end_at_(frames_at(openmpt_module_get_duration_seconds(m->mod), rate)) {}

    void advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) override {
        if (out) std::memset(out, 0, frames * 2 * sizeof(int16_t));
        const uint64_t end = song_at_ + frames;
        // The end is left out: moving on from 1000 by 500 frames fires a sync at 1499 and leaves
        // one at 1500 to the next call.
        while (next_ < syncs_.size() && syncs_[next_].at < end) {
            const midas_timed_sync& s = syncs_[next_++];
            if (s.order != skip_order_ || s.row != skip_row_) skip_count_ = 0;   // only the row sought to
            // With 5, 5, 7 on the row sought to and one 5 to skip, the first 5 is dropped and the
            // second 5 and the 7 are reported.
            if (skip_count_ > 0 && s.value == skip_value_) {
                --skip_count_;
                continue;
            }
            // The event's frame is on the count of position_, not song time: sought to 48000 with
            // position_ at 0, a sync at 48100 is reported at 100.
            if (sink) sink({s.value, s.order, s.row, position_ + (s.at - song_at_)}, user);
        }
        song_at_ = end;
        position_ += frames;
    }

    void seek(int order, int row, unsigned skip_value, int skip_count) override {
        // Finds the first sync of the row, so the others on it are still ahead; a row with syncs
        // has its time in the list already.
        auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const midas_timed_sync& s) {
            return s.order == static_cast<unsigned>(order) && s.row == static_cast<unsigned>(row);
        });
        if (it != syncs_.end()) {
            song_at_ = it->at;
        } else {
            // A row without syncs gets its time from the library. Asking moves the module's
            // position, so it is put back to the start afterwards.
            song_at_ = frames_at(openmpt_module_set_position_order_row(m_->mod, order, row), rate_);
            openmpt_module_set_position_order_row(m_->mod, 0, 0);
            it = std::find_if(syncs_.begin(), syncs_.end(), [&](const midas_timed_sync& s) { return s.at >= song_at_; });
        }
        next_ = static_cast<std::size_t>(it - syncs_.begin());
        skip_value_ = skip_value;
        skip_count_ = skip_count;
        skip_order_ = static_cast<unsigned>(order);
        skip_row_ = static_cast<unsigned>(row);
    }

    void seek_frame(uint64_t frame) override {
        song_at_ = frame;
        // A sync exactly at the frame is still to come, earlier ones count as passed; when none is
        // left, next_ is the list's size.
        next_ = static_cast<std::size_t>(
            std::find_if(syncs_.begin(), syncs_.end(), [&](const midas_timed_sync& s) { return s.at >= frame; }) -
            syncs_.begin());
        skip_count_ = 0;
        position_ = frame;
    }

    uint64_t position() const override { return position_; }
    uint64_t time() const override { return song_at_; }
    int64_t frames_to_next_sync() const override {
        // 0 means a sync is due at once, -1 that none is left.
        return next_ < syncs_.size() ? static_cast<int64_t>(syncs_[next_].at - song_at_) : -1;
    }
    // Advancing may carry song_at_ past the end, where the unsigned difference would wrap, so 0 is
    // given from there on.
    int64_t frames_to_end() const override { return end_at_ > song_at_ ? static_cast<int64_t>(end_at_ - song_at_) : 0; }
    bool mixed() const override { return false; }
    bool ended() const override { return song_at_ >= end_at_; }

    static uint64_t frames_at(double seconds, int rate) {
        // Rounds to the nearest frame, 1.5 seconds at 48000 being 72000; times at or below zero
        // give 0.
        return seconds > 0 ? static_cast<uint64_t>(std::llround(seconds * rate)) : 0;
    }

private:
    midas_module* m_;
    int rate_;
    std::vector<midas_timed_sync> syncs_;
    std::size_t next_ = 0;
    uint64_t end_at_;         // song time of the song's end
    uint64_t song_at_ = 0;    // song time (frames from its start) of the position
    uint64_t position_ = 0;
    unsigned skip_value_ = 0, skip_order_ = 0, skip_row_ = 0;
    int skip_count_ = 0;
};

// A pattern loop (E6x, x > 0) plays its rows again: one time per row is not enough.
bool has_pattern_loop(const midas_module* m) {
    const int channels = std::max(0, openmpt_module_get_num_channels(m->mod));
    for (std::size_t p = 0; p < m->syncs.size(); ++p)
        for (std::size_t r = 0; r < m->syncs[p].size(); ++r)
            for (int c = 0; c < channels; ++c) {
                const int pi = static_cast<int>(p), ri = static_cast<int>(r);
                if (openmpt_module_get_pattern_row_channel_command(m->mod, pi, ri, c, OPENMPT_MODULE_COMMAND_EFFECT) == 0)
                    continue;
                const int param = openmpt_module_get_pattern_row_channel_command(m->mod, pi, ri, c,
                                                                                 OPENMPT_MODULE_COMMAND_PARAMETER);
                // The high half of the parameter is the subcommand and the low half the repeat
                // count: 0x63 plays the rows again three times, 0x60 only marks the loop's start.
                // The letter comes last because looking it up makes a string.
                if ((param >> 4) == 6 && (param & 15) != 0 && midas_command_letter(m->mod, pi, ri, c) == 'E') return true;
            }
    return false;
}

}  // namespace

// Lists the syncs in play order with their song frames, walking orders and rows as
// midas_find_sync() does. On false the list is empty and the song has to be mixed. The walk moves
// the module's own play position and leaves it at the start, so it must not run on a module in the
// middle of playing.
bool midas_sync_times(midas_module* m, int rate, std::vector<midas_timed_sync>& out) {
    out.clear();
    if (!m || rate <= 0 || has_pattern_loop(m)) return false;
    // Times follow the mixer's rate (whole samples per tick): set it as a read would.
    int16_t none[2];
    openmpt_module_read_interleaved_stereo(m->mod, rate, 0, none);
    const int orders = std::max(0, openmpt_module_get_num_orders(m->mod));
    // Play order as the player follows it: jumps and breaks, each (order, row) at most
    // once (going back to a row already played ends the song).
    std::vector<std::vector<bool>> seen(static_cast<std::size_t>(orders));
    int o = 0, r = 0;
    bool ok = true;
    while (ok && o >= 0 && o < orders) {
        const int p = openmpt_module_get_order_pattern(m->mod, o);
        if (p < 0 || static_cast<std::size_t>(p) >= m->syncs.size() ||
            r >= static_cast<int>(m->syncs[static_cast<std::size_t>(p)].size())) {
            ++o, r = 0;
            continue;
        }
        const auto pi = static_cast<std::size_t>(p), ri = static_cast<std::size_t>(r);
        auto& visited = seen[static_cast<std::size_t>(o)];
        if (visited.empty()) visited.assign(m->syncs[pi].size(), false);
        // Coming back to a played row is the normal end of the walk: ok stays true and the syncs
        // found are kept.
        if (visited[ri]) break;
        visited[ri] = true;
        if (!m->syncs[pi][ri].empty()) {
            const uint64_t at = timed_song::frames_at(openmpt_module_set_position_order_row(m->mod, o, r), rate);
            // Checked once per row, before its syncs are added, so syncs on one row may share a
            // time but two rows may not.
            if (!out.empty() && at <= out.back().at) ok = false;   // not in play order: trust only mixing
            for (unsigned v : m->syncs[pi][ri])
                out.push_back({at, v, static_cast<unsigned>(o), static_cast<unsigned>(r)});
        }
        const int jump = m->row_jump[pi][ri], brk = m->row_break[pi][ri];
        // A jump and a break on one row work together: order 3 with row 16 goes to row 16 of order
        // 3. A break alone goes to its row in the next order.
        if (jump >= 0) o = jump, r = brk >= 0 ? brk : 0;
        else if (brk >= 0) ++o, r = brk;
        else ++r;
    }
    openmpt_module_set_position_order_row(m->mod, 0, 0);
    if (!ok) out.clear();
    return ok;
}

std::unique_ptr<midas_song> midas_song_mixed(midas_module* m, int rate, bool loop) {
    return std::make_unique<mixed_song>(m, rate, loop);
}

// Null when the sync times cannot be worked out. The song keeps only a pointer to the module, so
// the module must outlive it.
std::unique_ptr<midas_song> midas_song_timed(midas_module* m, int rate) {
    std::vector<midas_timed_sync> syncs;
    if (!midas_sync_times(m, rate, syncs)) return nullptr;
    return std::make_unique<timed_song>(m, rate, std::move(syncs));
}
