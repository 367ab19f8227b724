// Module loading with the sync scan, and rendering with row-start detection.
#include "platform/sound/midas_player.h"

#include "platform/files/data_file.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

char midas_command_letter(openmpt_module* mod, int pattern, int row, int channel) {
    const char* s = openmpt_module_format_pattern_row_channel_command(mod, pattern, row, channel,
                                                                      OPENMPT_MODULE_COMMAND_EFFECT);
    char letter = s && s[0] && !s[1] ? s[0] : 0;
    openmpt_free_string(s);
    return letter;
}

midas_module* midas_module_load(const void* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                             openmpt_error_func_ignore, nullptr, &error,
                                                             nullptr, nullptr);
    if (!mod) return nullptr;
    // Play once and stop: the default fade-out would wrap the position to the start
    // (a false sync); no dither, so every run renders the same samples.
    openmpt_module_ctl_set_text(mod, "play.at_end", "stop");
    openmpt_module_ctl_set_integer(mod, "dither", 0);

    auto* m = new midas_module;
    m->mod = mod;
    const int patterns = std::max(0, openmpt_module_get_num_patterns(mod));
    const int channels = std::max(0, openmpt_module_get_num_channels(mod));
    m->syncs.resize(static_cast<std::size_t>(patterns));
    m->row_delay.resize(static_cast<std::size_t>(patterns));
    m->row_jump.resize(static_cast<std::size_t>(patterns));
    m->row_break.resize(static_cast<std::size_t>(patterns));
    for (int p = 0; p < patterns; ++p) {
        const int rows = std::max(0, openmpt_module_get_pattern_num_rows(mod, p));
        auto& prow = m->syncs[static_cast<std::size_t>(p)];
        auto& pdelay = m->row_delay[static_cast<std::size_t>(p)];
        prow.resize(static_cast<std::size_t>(rows));
        pdelay.assign(static_cast<std::size_t>(rows), 0);
        auto& pjump = m->row_jump[static_cast<std::size_t>(p)];
        auto& pbreak = m->row_break[static_cast<std::size_t>(p)];
        pjump.assign(static_cast<std::size_t>(rows), -1);
        pbreak.assign(static_cast<std::size_t>(rows), -1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < channels; ++c) {
                // The internal command number differs between library versions; an
                // empty cell is 0 in all of them, the letter tells the rest.
                if (openmpt_module_get_pattern_row_channel_command(mod, p, r, c, OPENMPT_MODULE_COMMAND_EFFECT) == 0)
                    continue;
                unsigned param = openmpt_module_get_pattern_row_channel_command(mod, p, r, c,
                                                                                OPENMPT_MODULE_COMMAND_PARAMETER);
                const char letter = midas_command_letter(mod, p, r, c);
                const auto at = static_cast<std::size_t>(r);
                if (letter == 'W') {
                    prow[at].push_back(param);
                    m->cells.push_back({p, r, c, param});
                } else if (letter == 'E' && (param >> 4) == 0xE) {
                    pdelay[at] = static_cast<unsigned char>(param & 15);
                } else if (letter == 'B') {
                    pjump[at] = static_cast<int>(param);
                } else if (letter == 'D') {
                    pbreak[at] = static_cast<int>(param);   // the library keeps it as a row number
                }
            }
    }
    return m;
}

bool midas_find_sync(const midas_module* m, unsigned value, int count, int& order, int& row, int& on_row) {
    if (!m || count < 1) return false;
    const int orders = std::max(0, openmpt_module_get_num_orders(m->mod));
    // Every (order, row) is visited at most once: a jump back ends the walk.
    std::vector<std::vector<bool>> seen(static_cast<std::size_t>(orders));
    int o = 0, r = 0, found = 0;
    while (o >= 0 && o < orders) {
        const int p = openmpt_module_get_order_pattern(m->mod, o);
        if (p < 0 || static_cast<std::size_t>(p) >= m->syncs.size() || r >= static_cast<int>(m->syncs[static_cast<std::size_t>(p)].size())) {
            ++o, r = 0;   // a marker order, or a break past the pattern's end
            continue;
        }
        auto& visited = seen[static_cast<std::size_t>(o)];
        if (visited.empty()) visited.assign(m->syncs[static_cast<std::size_t>(p)].size(), false);
        if (visited[static_cast<std::size_t>(r)]) return false;
        visited[static_cast<std::size_t>(r)] = true;
        const auto pi = static_cast<std::size_t>(p), ri = static_cast<std::size_t>(r);
        int here = 0;
        for (unsigned v : m->syncs[pi][ri]) {
            if (v != value) continue;
            ++here;
            if (++found == count) {
                order = o, row = r, on_row = here;
                return true;
            }
        }
        const int jump = m->row_jump[pi][ri], brk = m->row_break[pi][ri];
        if (jump >= 0) o = jump, r = brk >= 0 ? brk : 0;
        else if (brk >= 0) ++o, r = brk;
        else ++r;
    }
    return false;
}

void midas_module_free(midas_module* m) {
    if (!m) return;
    openmpt_module_destroy(m->mod);
    delete m;
}

midas_player::midas_player(midas_module* m, int rate, bool loop)
    : m_(m), rate_(rate), chunk_(static_cast<std::size_t>(std::max(1, rate / 1000))) {
    openmpt_module_set_repeat_count(m_->mod, loop ? -1 : 0);
}

void midas_player::seek(int order, int row, unsigned skip_value, int skip_count) {
    openmpt_module_set_position_order_row(m_->mod, order, row);
    last_order_ = last_row_ = -1;
    row_length_ = 0;
    finished_ = false;
    skip_value_ = skip_value;
    skip_count_ = skip_count;
}

void midas_player::seek_frame(uint64_t frame) {
    // Held notes go on as if the song had played up to here.
    openmpt_module_ctl_set_boolean(m_->mod, "seek.sync_samples", 1);
    const double seconds = static_cast<double>(frame) / rate_;
    double landed = openmpt_module_set_position_seconds(m_->mod, seconds);
    if (landed > seconds) {
        // The library goes to the first row that starts at the time or after it: the
        // row before it in the order holds the frame.
        int order = openmpt_module_get_current_order(m_->mod), row = openmpt_module_get_current_row(m_->mod);
        if (row > 0) {
            --row;
        } else if (order > 0) {
            --order;
            row = openmpt_module_get_pattern_num_rows(m_->mod, openmpt_module_get_order_pattern(m_->mod, order)) - 1;
        }
        const double back = openmpt_module_set_position_order_row(m_->mod, order, row);
        if (back <= seconds) landed = back;
        else landed = openmpt_module_set_position_seconds(m_->mod, seconds);
    }
    last_order_ = last_row_ = -1;
    row_length_ = 0;
    finished_ = false;
    skip_count_ = 0;
    const double at = landed * rate_ + 0.5;
    uint64_t from = at > 0 ? static_cast<uint64_t>(at) : 0;
    if (from > frame) from = frame;
    position_ = from;
    std::vector<int16_t> scratch(2 * 1024);
    while (position_ < frame && !finished_) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(frame - position_, 1024));
        render(scratch.data(), n, nullptr, nullptr);
    }
    position_ = frame;
}

void midas_player::row_check(uint64_t chunk_start, uint64_t chunk_end, midas_event_sink sink, void* user) {
    const int order = openmpt_module_get_current_order(m_->mod);
    const int row = openmpt_module_get_current_row(m_->mod);
    bool start = order != last_order_ || row != last_row_;
    // The same row again without a change of position (a one-row loop or a jump onto
    // itself): its start is due one row length after the previous one. That start is
    // known only to lie before the end of the chunk where it was seen, so the first
    // chunk that surely holds the repeat counts (at most one chunk late, never early:
    // early would count the row twice when the next row is a different one).
    if (!start && row_length_ > 0 && chunk_end >= row_seen_end_ + row_length_) start = true;
    if (!start) return;
    last_order_ = order;
    last_row_ = row;
    row_seen_end_ = chunk_end;

    const int pattern = openmpt_module_get_current_pattern(m_->mod);
    const int speed = std::max(1, openmpt_module_get_current_speed(m_->mod));
    const int tempo = std::max(1, openmpt_module_get_current_tempo(m_->mod));
    unsigned delay = 0;
    const std::vector<unsigned>* values = nullptr;
    if (pattern >= 0 && static_cast<std::size_t>(pattern) < m_->syncs.size() && row >= 0 &&
        static_cast<std::size_t>(row) < m_->syncs[static_cast<std::size_t>(pattern)].size()) {
        values = &m_->syncs[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row)];
        delay = m_->row_delay[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row)];
    }
    const uint64_t tick = static_cast<uint64_t>(rate_) * 5 / (2 * static_cast<uint64_t>(tempo));
    row_length_ = tick * static_cast<uint64_t>(speed) * (1 + delay);
    int skip = skip_count_;
    skip_count_ = 0;   // only the row sought to
    if (!values || !sink) return;
    for (unsigned v : *values)
        if (skip > 0 && v == skip_value_) --skip;
        else sink({v, static_cast<unsigned>(std::max(order, 0)), static_cast<unsigned>(row), chunk_start}, user);
}

void midas_player::render(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) {
    std::size_t done = 0;
    while (done < frames && !finished_) {
        const std::size_t want = std::min(chunk_, frames - done);
        const std::size_t got = openmpt_module_read_interleaved_stereo(m_->mod, rate_, want, out + 2 * done);
        const uint64_t chunk_start = position_;
        // A short read holds the song's end, where the reported position may already have
        // wrapped to the start: no row begins there (a row lasts longer than a chunk).
        if (got == want) row_check(chunk_start, chunk_start + got, sink, user);
        done += got;
        position_ += got;
        if (got < want) finished_ = true;
    }
    if (done < frames) std::memset(out + 2 * done, 0, (frames - done) * 2 * sizeof(int16_t));
}

midas_module* midas_module_read(const char* path) {
    if (!path) return nullptr;
    // Far above any real module (ours is 2 MB): a runaway file is refused, not read.
    constexpr int64_t max_module_bytes = 256 << 20;
    std::vector<unsigned char> data;
    std::string why;
    if (!data_file_read(path, max_module_bytes, data, why)) {
        data_file_complain(path, why);
        return nullptr;
    }
    midas_module* m = midas_module_load(data.data(), data.size());
    if (!m) {
        data_file_complain(path, "is not a module that can be played");
        return nullptr;
    }
    // The show lasts as long as its music when cues are missing, and a recording with it:
    // a song of hours (a crafted module plays as long as it says) is refused here.
    const double seconds = openmpt_module_get_duration_seconds(m->mod);
    if (!(seconds <= midas_longest_song_seconds)) {
        const long s = seconds < 1e9 ? static_cast<long>(seconds) : 999999999L;
        char why[160];
        std::snprintf(why, sizeof why, "its song lasts %ld:%02ld:%02ld, far longer than a show can be (at most %d:00)",
                      s / 3600, s / 60 % 60, s % 60, midas_longest_song_seconds / 60);
        data_file_complain(path, why);
        midas_module_free(m);
        return nullptr;
    }
    return m;
}
