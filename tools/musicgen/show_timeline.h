// The show's effect timeline as frames: which parts run a fixed number of frames and
// which run until a music cue, so that cue placements can be judged at any frame rate.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace show_timeline {

struct Step {
    const char* name;
    int effect;      // 1..9 in show order
    int frames;      // fixed length, or -1 for a phase that runs while the counter <= threshold
    int threshold;
    int cycle = 1;   // counter tested every `cycle` frames (the metaballs test once per 36)
};

inline const std::vector<Step>& steps() {
    static const std::vector<Step> list = {
        {"water: leaves fade-in", 1, 255, 0},  {"water: rain", 1, -1, 0},
        {"water: boat", 1, 640, 0},            {"water: rain after boat", 1, -1, 1},
        {"water: portraits", 1, 531, 0},       {"water: calm", 1, -1, 2},
        {"water: fade-out", 1, 255, 0},        {"metaballs", 2, -1, 3, 36},
        {"logo: tumbling", 3, -1, 4},          {"logo: settling", 3, -1, 5},
        {"logo: fades", 3, 510, 0},            {"dune", 4, -1, 6},
        {"ray-cast tunnel", 5, -1, 7},         {"voxel landscape", 6, -1, 8},
        {"face morph", 7, -1, 9},              {"zoom blur", 8, -1, 10},
        {"bump tunnel", 9, -1, 11},
    };
    return list;
}

struct Result {
    std::vector<long> step_frames;  // per step
    double effect_seconds[10] = {};  // index 1..9
    bool finished = false;           // every phase ended on a cue
};

// Frame k is begun at time k / fps and sees every cue at or before that time.
inline Result simulate(const std::vector<double>& cue_seconds, double fps) {
    Result r;
    auto count = [&](long k) {
        return long(std::upper_bound(cue_seconds.begin(), cue_seconds.end(), double(k) / fps) - cue_seconds.begin());
    };
    const long limit = long(fps * 3600);
    long k = 0;
    r.finished = true;
    for (const Step& s : steps()) {
        const long start = k;
        if (s.frames >= 0) {
            k += s.frames;
        } else {
            while (count(k) <= s.threshold && k < limit) k += s.cycle;
            if (k >= limit) r.finished = false;
        }
        r.step_frames.push_back(k - start);
        r.effect_seconds[s.effect] += double(k - start) / fps;
    }
    return r;
}

// The frame whose counter test first sees a cue at time t.
inline long cue_frame(double t, double fps) {
    long k = long(t * fps);
    while (double(k) / fps < t) ++k;
    return k;
}

// The rules the cue placement must keep; returns one line per violation.
inline std::vector<std::string> violations(const std::vector<double>& cues, double song_seconds) {
    std::vector<std::string> v;
    if (cues.size() != 12) v.push_back("expected 12 cues, found " + std::to_string(cues.size()));
    if (!std::is_sorted(cues.begin(), cues.end())) v.push_back("cues out of order");
    if (cues.size() != 12) return v;
    for (double fps : {60.0, 70.0}) {
        const Result r = simulate(cues, fps);
        if (!r.finished) v.push_back("the show does not finish at " + std::to_string(fps) + " fps");
        for (size_t i = 0; i < steps().size(); ++i)
            if (steps()[i].frames < 0 && double(r.step_frames[i]) / fps < 3.0)
                v.push_back(std::string(steps()[i].name) + " shorter than 3 s at " + std::to_string(int(fps)) + " fps");
        if (fps == 70.0) {
            // The water effect is exempt: its fixed parts alone take 24 s at 70 fps.
            for (int e = 2; e <= 9; ++e)
                if (r.effect_seconds[e] < 14.0 || r.effect_seconds[e] > 25.0)
                    v.push_back("effect " + std::to_string(e) + " outside 14..25 s at 70 fps");
        }
    }
    if (song_seconds - cues.back() > 2.0 || song_seconds < cues.back())
        v.push_back("the last cue is not at the end of the song");
    return v;
}

}  // namespace show_timeline
