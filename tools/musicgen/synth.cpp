// Instrument synthesis. Sustained sounds are built additively from partials whose
// cycle counts are whole numbers over the loop length, so every loop closes exactly
// on itself (no click, no crossfade needed); noise loops are crossfaded into their
// own start. All randomness comes from one fixed-seed generator.
#include "tools/musicgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace synth {
namespace {

// Computes each instrument sample by sample as doubles, then passes it through to_sample(), which
// normalises it to 16 bits, tune(), which sets the pitch correction, and instrument(), which wraps
// it. Sustained sounds then get loop points, a volume envelope and a fadeout, while drums, plucks
// and other one-shots are faded to silence at their end. Each sound that needs chance makes its
// own generator with its own fixed seed, so changing one leaves the others' random sequences
// alone.
constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double c4_hz = 261.6255653005986;

using Pcm = std::vector<double>;

// xorshift64*: small, fast and the same on every machine.
class Rng {
public:
    // Zero is replaced because an all-zero xorshift state would stay zero for good.
    explicit Rng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // can't round up to 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double bipolar() { return 2.0 * uniform() - 1.0; }

private:
    uint64_t state_;
};

// RBJ biquad; coefficients may be changed per sample for sweeps.
class Biquad {
public:
    enum class Kind { lowpass, highpass, bandpass };
    // Replaces only the coefficients and keeps the sample history, which is what lets a sweep call
    // it for each sample without restarting the filter. The frequency is held below half the
    // sample rate, where the filter design stops working.
    void set(Kind kind, double hz, double q) {
        const double w = two_pi * std::clamp(hz, 10.0, 0.45 * sample_rate) / sample_rate;
        const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        double b0, b1, b2;
        switch (kind) {
            case Kind::lowpass: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
            case Kind::highpass: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
            // This band-pass form has a gain of 1 at its centre whatever the q, so a narrower band
            // doesn't get louder there.
            default: b0 = alpha; b1 = 0; b2 = -alpha; break;
        }
        const double a0 = 1 + alpha;
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0;
        a1_ = -2 * c / a0; a2_ = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_; x1_ = x; y2_ = y1_; y1_ = y;
        return y;
    }

private:
    // Until set() is called the filter passes its input through unchanged.
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Magnitude of a two-pole resonant low-pass at frequency f: the "analogue filter" of the
// additive voices.
double lowpass_gain(double f, double cutoff, double q) {
    // At the cutoff r is 1 and the gain is q, so a q above 1 makes a resonant peak. Far above it
    // the gain falls with the square of the frequency.
    const double r = f / cutoff;
    return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q));
}

// A sine table of exactly `period` entries: partial k of a sound that repeats every
// `period` samples reads entry (k * n + offset) mod period, which is periodic by
// construction.
std::vector<double> sine_table(int period) {
    std::vector<double> t(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i) t[size_t(i)] = std::sin(two_pi * i / period);
    return t;
}

void fade_tail(Pcm& pcm, double seconds) {
    // Capped at the sound's length, so a fade longer than the sound covers all of it.
    const size_t n = std::min(pcm.size(), size_t(seconds * sample_rate));
    // Counts back from the end: the last sample is multiplied by 0, so the sound stops without a
    // step.
    for (size_t i = 0; i < n; ++i) pcm[pcm.size() - 1 - i] *= double(i) / double(n);
}

void remove_dc(Pcm& pcm) {
    double mean = 0;
    for (double v : pcm) mean += v;
    mean /= double(pcm.size());
    for (double& v : pcm) v -= mean;
}

xm::Sample to_sample(const Pcm& pcm, const std::string& name, double peak = 0.97) {
    // The tiny floor keeps an all-zero sound from dividing by zero.
    double max = 1e-12;
    for (double v : pcm) max = std::max(max, std::abs(v));
    xm::Sample s;
    s.name = name;
    s.data.reserve(pcm.size());
    // The loudest sample lands at 0.97 * 32767, about 31784, so levels set while mixing matter
    // only relative to each other.
    const double scale = peak * 32767.0 / max;
    for (double v : pcm) s.data.push_back(int16_t(std::lround(v * scale)));
    return s;
}

xm::Instrument instrument(const std::string& name, xm::Sample s) {
    xm::Instrument ins;
    ins.name = name;
    ins.samples.push_back(std::move(s));
    return ins;
}

// Envelope in ticks (one tick = 20 ms at 125 BPM).
xm::Envelope envelope(std::vector<std::pair<uint16_t, uint16_t>> points, int sustain = -1) {
    xm::Envelope e;
    e.points = std::move(points);
    // The index of the point where the envelope waits until the key off, counted from 0; -1 stands
    // for no sustain.
    e.sustain = sustain;
    return e;
}

// Sustained detuned saws: `voices` cycle offsets around `cycles` per loop of `loop`
// samples, each voice a band-limited saw shaped by a resonant low-pass.
Pcm detuned_saws(int loop, int cycles, const std::vector<int>& detune, double cutoff, double q,
                 double max_hz, uint64_t seed) {
    const std::vector<double> table = sine_table(loop);
    Rng rng(seed);
    Pcm pcm(size_t(loop), 0.0);
    for (int d : detune) {
        // Must come out positive: the index walk below only wraps upwards.
        const int64_t c = cycles + d;
        const double f = double(c) * sample_rate / loop;
        // A random start for each voice keeps the saws from lining up at the loop's first sample.
        const int64_t phase = int64_t(rng.uniform() * loop);
        // Partials stop at max_hz, which must stay below half the sample rate, or they would fold
        // back as false tones.
        for (int64_t k = 1; double(k) * f < max_hz; ++k) {
            const double a = lowpass_gain(double(k) * f, cutoff, q) / double(k);
            // Scaling the start by k shifts every partial by the same time, so each voice keeps
            // its saw shape.
            const int64_t step = (k * c) % loop, offset = (k * phase) % loop;
            int64_t idx = offset;
            for (int n = 0; n < loop; ++n) {
                pcm[size_t(n)] += a * table[size_t(idx)];
                idx += step;
                // One subtraction is enough, as both the index and the step are below the loop
                // length.
                if (idx >= loop) idx -= loop;
            }
        }
    }
    return pcm;
}

}  // namespace

void tune(xm::Sample& s, double fundamental_hz, int rate) {
    // XM plays an untuned sample at 8363 Hz for C-4. This is the shift that makes a written C-4
    // sound at 261.63 Hz: at 44100 Hz a sample whose fundamental is c4_hz needs 28.78 semitones.
    const double semitones = 12.0 * std::log2(double(rate) * c4_hz / (8363.0 * fundamental_hz));
    const long steps = std::lround(semitones * 128.0);  // finetune has 1/128 semitone steps
    // Rounding to the nearest note keeps the finetune small: 28.78 semitones are 3684 steps,
    // stored as note 29 and finetune -28.
    long note = std::lround(double(steps) / 128.0);
    long fine = steps - note * 128;
    if (fine > 127) { fine -= 128; ++note; }
    s.relative_note = int8_t(note);
    s.finetune = int8_t(fine);
}

xm::Instrument kick() {
    const int n = int(0.45 * sample_rate);
    Pcm pcm(static_cast<size_t>(n));
    Rng rng(11);
    Biquad click;
    click.set(Biquad::Kind::lowpass, 3000, 0.7);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        // The pitch drops from 171 Hz towards 46 Hz, most of it within the first tenth of a
        // second.
        const double f = 46.0 + 125.0 * std::exp(-t / 0.032);
        // With a moving frequency the phase has to be summed step by step; sin(2 pi f t) would
        // bend the pitch further.
        phase += two_pi * f / sample_rate;
        // The 1.5 ms ramp softens the start of the body; the noise tick next to it has no ramp and
        // supplies the attack.
        const double body = std::sin(phase) * std::exp(-t / 0.22) * std::min(1.0, t / 0.0015);
        const double tick = click(rng.bipolar()) * std::exp(-t / 0.004) * 0.8;
        // Soft clipping that rounds off the peaks; the divisor maps an input of 1 back to 1.
        pcm[size_t(i)] = std::tanh(1.6 * (body + tick)) / std::tanh(1.6);
    }
    fade_tail(pcm, 0.03);
    xm::Sample s = to_sample(pcm, "kick");
    // Passing c4_hz for an unpitched sound means that a written C-4 plays it at its recorded
    // speed.
    tune(s, c4_hz);
    return instrument("Kick", std::move(s));
}

xm::Instrument snare() {
    const int n = int(0.36 * sample_rate);
    Pcm pcm(static_cast<size_t>(n));
    Rng rng(12);
    Biquad hp, lp;
    hp.set(Biquad::Kind::highpass, 900, 0.7);
    lp.set(Biquad::Kind::lowpass, 9000, 0.7);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        const double f = 180.0 + 60.0 * std::exp(-t / 0.01);
        // The two tones die away within 45 and 30 ms, leaving the slower noise as the tail.
        const double tone = 0.55 * std::sin(two_pi * f * t) * std::exp(-t / 0.045) +
                            0.25 * std::sin(two_pi * 330.0 * t) * std::exp(-t / 0.03);
        // High-pass then low-pass leaves noise between roughly 900 and 9000 Hz.
        const double noise = lp(hp(rng.bipolar())) * std::exp(-t / 0.11);
        pcm[size_t(i)] = (tone + 0.9 * noise) * std::min(1.0, t / 0.0008);
    }
    fade_tail(pcm, 0.04);
    xm::Sample s = to_sample(pcm, "snare");
    tune(s, c4_hz);
    return instrument("Snare", std::move(s));
}

namespace {
// The metallic part of cymbals: six square waves at inharmonic ratios through a
// high-pass, mixed with noise.
Pcm metal(double seconds, double decay, double hp_hz, double noise_mix, uint64_t seed) {
    static constexpr double freqs[] = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};
    const int n = int(seconds * sample_rate);
    Pcm pcm(static_cast<size_t>(n));
    Rng rng(seed);
    Biquad hp1, hp2, lp;
    // Two equal high-passes in a row double the slope. The squares' fundamentals lie at about 447
    // to 1437 Hz, well below the cutoffs in use, so mostly their upper harmonics are heard.
    hp1.set(Biquad::Kind::highpass, hp_hz, 0.7);
    hp2.set(Biquad::Kind::highpass, hp_hz, 0.7);
    lp.set(Biquad::Kind::lowpass, 14000, 0.7);
    double phases[6] = {};
    // Random phases keep the six squares from all switching together on the first sample.
    for (double& p : phases) p = rng.uniform();
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        double sq = 0;
        for (int k = 0; k < 6; ++k) {
            phases[k] += freqs[k] * 1.7 / sample_rate;
            // Keeps the phase within 0..1, which the comparison below needs.
            phases[k] -= std::floor(phases[k]);
            sq += phases[k] < 0.5 ? 1.0 : -1.0;
        }
        const double x = (1 - noise_mix) * sq / 6.0 + noise_mix * rng.bipolar();
        pcm[size_t(i)] = lp(hp2(hp1(x))) * std::exp(-t / decay) * std::min(1.0, t / 0.0005);
    }
    // Short sounds get a shorter fade: 0.12 s fades over 0.03 s, 0.7 s over the full 0.05 s.
    fade_tail(pcm, std::min(0.05, seconds / 4));
    return pcm;
}
}  // namespace

xm::Instrument closed_hat() {
    xm::Sample s = to_sample(metal(0.12, 0.022, 7000, 0.55, 13), "closed hat");
    tune(s, c4_hz);
    // A little right of XM's centre at 128, the same as the open hat so that both seem to be one
    // instrument.
    s.panning = 150;
    return instrument("Closed hat", std::move(s));
}

xm::Instrument open_hat() {
    xm::Sample s = to_sample(metal(0.7, 0.22, 6500, 0.55, 14), "open hat");
    tune(s, c4_hz);
    s.panning = 150;
    return instrument("Open hat", std::move(s));
}

xm::Instrument crash() {
    xm::Sample s = to_sample(metal(2.8, 0.85, 4000, 0.75, 15), "crash");
    tune(s, c4_hz);
    return instrument("Crash", std::move(s));
}

xm::Instrument tom() {
    const int n = int(0.5 * sample_rate);
    Pcm pcm(static_cast<size_t>(n));
    Rng rng(16);
    Biquad lp;
    lp.set(Biquad::Kind::lowpass, 2500, 0.7);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        // Falls from 180 to 110 Hz, summed as a phase like the kick.
        phase += two_pi * (110.0 + 70.0 * std::exp(-t / 0.06)) / sample_rate;
        pcm[size_t(i)] = (std::sin(phase) + 0.15 * lp(rng.bipolar()) * std::exp(-t / 0.02)) *
                         std::exp(-t / 0.16) * std::min(1.0, t / 0.001);
    }
    fade_tail(pcm, 0.05);
    xm::Sample s = to_sample(pcm, "tom");
    tune(s, c4_hz);
    return instrument("Tom", std::move(s));
}

xm::Instrument bass() {
    // One period of 674 samples (65.43 Hz, about C-2); the filter closes over the
    // first 0.35 s, then the tone is fixed and the last period loops. The saturation
    // squares the wave off; a low-pass after it rounds the edges, which played an octave
    // up would otherwise step like clicks. One frozen period more than the loop lets the
    // low-pass settle, so the looped period follows an identical one.
    constexpr int period = 674;
    constexpr int cycles_before_loop = 29;
    const std::vector<double> table = sine_table(period);
    const int n = period * (cycles_before_loop + 1);
    Pcm pcm(size_t(n), 0.0);
    const double f0 = double(sample_rate) / period;
    const int frozen = period * (cycles_before_loop - 1);
    Biquad round_off;
    round_off.set(Biquad::Kind::lowpass, 2500, 0.7);
    for (int i = 0; i < n; ++i) {
        const double t = double(std::min(i, frozen)) / sample_rate;
        const double cutoff = 260.0 + 2200.0 * std::exp(-t / 0.07);
        double v = 0;
        for (int k = 1; k * f0 < 9000.0; ++k) {
            const double a = lowpass_gain(k * f0, cutoff, 1.8) / k;
            v += a * table[size_t((int64_t(k) * i) % period)];
        }
        v += 0.6 * table[size_t(i % period)];  // extra fundamental for weight
        pcm[size_t(i)] = round_off(std::tanh(1.2 * v));
    }
    xm::Sample s = to_sample(pcm, "bass");
    s.loop_type = 1;
    s.loop_start = uint32_t(frozen + period);
    s.loop_length = period;
    tune(s, f0);
    xm::Instrument ins = instrument("Bass", std::move(s));
    ins.volume_envelope = envelope({{0, 64}, {8, 52}, {40, 44}, {46, 0}}, 2);
    ins.fadeout = 0x400;
    return ins;
}

xm::Instrument sub_bass() {
    constexpr int period = 674;
    const std::vector<double> table = sine_table(period);
    // The tone is steady from the first sample, so the whole buffer can loop, provided it holds
    // whole periods.
    const int n = period * 8;
    Pcm pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pcm[size_t(i)] = table[size_t(i % period)] + 0.18 * table[size_t((2 * i) % period)] +
                         0.06 * table[size_t((3 * i) % period)];
    xm::Sample s = to_sample(pcm, "sub bass");
    s.loop_type = 1;
    s.loop_start = 0;
    s.loop_length = uint32_t(n);
    tune(s, double(sample_rate) / period);
    xm::Instrument ins = instrument("Sub bass", std::move(s));
    // Takes 6 ticks to rise, in place of the bass's immediate start.
    ins.volume_envelope = envelope({{0, 0}, {6, 64}, {80, 50}, {100, 0}}, 2);
    ins.fadeout = 0x200;
    return ins;
}

namespace {
// Pads loop over two seconds: 522 cycles of the centre voice = 261 Hz (about C-4); the
// other voices sit a whole number of cycles away, 0.5 Hz per step.
constexpr int pad_loop = 2 * sample_rate;
// Must stay even: pad() halves it for the sub-octave, and an odd count would leave half a cycle
// over and put that voice out of tune.
constexpr int pad_cycles = 522;

xm::Instrument pad(const std::string& name, const std::vector<int>& detune, double cutoff, double q,
                   uint64_t seed, uint16_t attack, uint16_t release) {
    Pcm pcm = detuned_saws(pad_loop, pad_cycles, detune, cutoff, q, 9000.0, seed);
    // A sub-octave voice (261 cycles) for body.
    const std::vector<double> table = sine_table(pad_loop);
    // 261 cycles in two seconds is 130.5 Hz, an octave below the centre voice, and still a whole
    // number per loop.
    for (int n = 0; n < pad_loop; ++n) pcm[size_t(n)] += 0.5 * table[size_t((int64_t(pad_cycles / 2) * n) % pad_loop)];
    xm::Sample s = to_sample(pcm, name);
    s.loop_type = 1;
    s.loop_start = 0;
    s.loop_length = uint32_t(pad_loop);
    // Tuned to the centre voice, so detune lists should be balanced around 0 or the pad will sound
    // sharp or flat.
    tune(s, double(pad_cycles) * sample_rate / pad_loop);
    xm::Instrument ins = instrument(name, std::move(s));
    // Point 1, the end of the attack, is the sustain point, so the pad holds at full volume;
    // release counts ticks from there.
    ins.volume_envelope = envelope({{0, 0}, {attack, 64}, {uint16_t(attack + release), 0}}, 1);
    ins.fadeout = 0x100;
    return ins;
}
}  // namespace

// Offsets of 6 steps put the outer voices 3 Hz from the centre. At 125 BPM the attack takes 1 s
// and the release 1.4 s.
xm::Instrument warm_pad() { return pad("Warm pad", {-6, -3, 0, 3, 6}, 900.0, 1.1, 21, 50, 70); }

xm::Instrument string_pad() {
    // Seven voices up to 4 Hz apart with a higher cutoff: wider and brighter than the warm pad,
    // and faster to speak at 0.4 s.
    return pad("Strings", {-8, -5, -2, 0, 2, 5, 8}, 3200.0, 0.8, 22, 20, 45);
}

xm::Instrument lead() {
    // Two voices, 525 and 527.5 Hz (about C-5) over a two-second loop: a slow chorus.
    constexpr int loop = 2 * sample_rate;
    const std::vector<double> table = sine_table(loop);
    Pcm pcm(size_t(loop), 0.0);
    const int cycles[2] = {1050, 1055};
    const int64_t phases[2] = {0, loop / 3};
    for (int v = 0; v < 2; ++v) {
        const double f = double(cycles[v]) * sample_rate / loop;
        for (int64_t k = 1; double(k) * f < 6000.0; ++k) {
            // Saw plus the odd harmonics of a square: a hollow, reedy saw.
            const double a = (1.0 / double(k) + (k % 2 ? 0.7 / double(k) : 0.0)) * lowpass_gain(double(k) * f, 4200.0, 0.9);
            const int64_t step = (k * cycles[v]) % loop, offset = (k * phases[v]) % loop;
            int64_t idx = offset;
            for (int n = 0; n < loop; ++n) {
                pcm[size_t(n)] += a * table[size_t(idx)];
                idx += step;
                if (idx >= loop) idx -= loop;
            }
        }
    }
    xm::Sample s = to_sample(pcm, "lead");
    s.loop_type = 1;
    s.loop_start = 0;
    s.loop_length = loop;
    tune(s, double(cycles[0]) * sample_rate / loop);
    xm::Instrument ins = instrument("Lead", std::move(s));
    ins.volume_envelope = envelope({{0, 0}, {2, 64}, {24, 50}, {34, 0}}, 2);
    ins.fadeout = 0x300;
    ins.vibrato_type = 0;
    ins.vibrato_sweep = 60;
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 10;
    return ins;
}

xm::Instrument pluck() {
    // Karplus-Strong: an 84-sample delay line with a two-tap average (delay 84.5).
    constexpr int delay = 84;
    const int n = int(1.3 * sample_rate);
    Rng rng(31);
    Biquad soft;
    soft.set(Biquad::Kind::lowpass, 5000, 0.7);
    std::vector<double> line(delay);
    // The noise that fills the delay line is the pluck itself; filtering it first takes the edge
    // off the attack.
    for (double& v : line) v = soft(rng.bipolar());
    Pcm pcm(static_cast<size_t>(n));
    size_t pos = 0;
    // Starts from the line's last entry, as if the loop had already been running.
    double previous = line[delay - 1];
    for (int i = 0; i < n; ++i) {
        const double current = line[pos];
        pcm[size_t(i)] = current;
        // Averaging neighbours wears down high partials faster than low ones, so the tone grows
        // duller as it rings; 0.997 adds a small loss on each pass.
        line[pos] = 0.997 * 0.5 * (current + previous);
        previous = current;
        pos = (pos + 1) % delay;
    }
    // The averaging hardly damps a constant offset, so it is taken out here. This must precede the
    // fade, or the shift would leave the end of the sound away from zero.
    remove_dc(pcm);
    fade_tail(pcm, 0.15);
    xm::Sample s = to_sample(pcm, "pluck");
    // The average adds half a sample of delay, so the pitch is 44100 / 84.5, about 522 Hz.
    tune(s, double(sample_rate) / (delay + 0.5));
    return instrument("Pluck", std::move(s));
}

xm::Instrument bell() {
    const double f = 523.25;
    const int n = int(2.4 * sample_rate);
    Pcm pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        // The modulation depth falls from 2.6 to 0.4, so the bell starts bright and soon mellows.
        const double index = 0.4 + 2.2 * std::exp(-t / 0.25);
        // Modulator and carrier share one frequency, which keeps the sidebands on harmonics of f.
        const double tine = std::sin(two_pi * f * t + index * std::sin(two_pi * f * t));
        // The 3.5 ratio falls between harmonics and gives the strike its metallic edge; it decays
        // in 80 ms, long before the tone.
        const double shimmer = 0.25 * std::sin(two_pi * f * 3.5 * t) * std::exp(-t / 0.08);
        pcm[size_t(i)] = (tine + shimmer) * std::exp(-t / 0.7) * std::min(1.0, t / 0.002);
    }
    fade_tail(pcm, 0.3);
    xm::Sample s = to_sample(pcm, "bell");
    tune(s, f);
    return instrument("Bell", std::move(s));
}

xm::Instrument rain() {
    // Four seconds of hiss, rumble and droplets (tiny rising sine chirps, like bubbles),
    // crossfaded over 0.25 s into its own start so that the loop is seamless.
    const int loop = 4 * sample_rate, fade = sample_rate / 4;
    // The extra quarter second past the loop's end is the material for the crossfade.
    const int n = loop + fade;
    Rng rng(41);
    Biquad hp, lp, rumble;
    hp.set(Biquad::Kind::highpass, 1200, 0.6);
    lp.set(Biquad::Kind::lowpass, 7000, 0.6);
    rumble.set(Biquad::Kind::lowpass, 180, 0.7);
    Pcm raw(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) raw[size_t(i)] = 0.22 * lp(hp(rng.bipolar())) + 0.5 * rumble(rng.bipolar());
    for (int drop = 0; drop < 160; ++drop) {
        // Leaves room for a full 0.1 s drop, so the writes below stay inside the buffer.
        const int start = int(rng.uniform() * (n - sample_rate / 10));
        // Multiplying two random numbers favours small results, so quiet drops are more common
        // than loud ones; the amplitude lies between 0.05 and 0.25.
        const double f = 900.0 + 2600.0 * rng.uniform(), amp = 0.05 + 0.2 * rng.uniform() * rng.uniform();
        double phase = 0;
        for (int i = 0; i < sample_rate / 10; ++i) {
            const double t = double(i) / sample_rate;
            // The pitch rises by 60 percent over the 0.1 s, though the 12 ms decay hides most of
            // that.
            phase += two_pi * f * (1.0 + 6.0 * t) / sample_rate;
            raw[size_t(start + i)] += amp * std::sin(phase) * std::exp(-t / 0.012);
        }
    }
    Pcm pcm(raw.begin(), raw.begin() + loop);
    for (int i = 0; i < fade; ++i) {
        const double w = double(i) / fade;
        // At i = 0 this is wholly raw[loop], the sample that followed the loop's last one, so the
        // jump back continues the sound; by the end of the fade it is wholly the original start.
        pcm[size_t(i)] = raw[size_t(i)] * w + raw[size_t(loop + i)] * (1.0 - w);
    }
    // The same shift applies to every sample, so the seam stays closed.
    remove_dc(pcm);
    xm::Sample s = to_sample(pcm, "rain");
    s.loop_type = 1;
    s.loop_start = 0;
    s.loop_length = uint32_t(loop);
    tune(s, c4_hz);
    xm::Instrument ins = instrument("Rain", std::move(s));
    // Fades in over 40 ticks from a low level, not from silence, and takes 300 ticks after the key
    // off, 6 s at 125 BPM.
    ins.volume_envelope = envelope({{0, 12}, {40, 64}, {340, 0}}, 1);
    ins.fadeout = 0x40;
    return ins;
}

xm::Instrument sweep() {
    const int n = int(3.84 * sample_rate);  // two bars at 125 BPM
    Rng rng(51);
    Biquad bp1, bp2;
    Pcm pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = double(i) / n;
        // Rises in equal musical steps from 300 to 6000 Hz, passing about 1342 Hz halfway.
        const double hz = 300.0 * std::pow(20.0, x);
        // Both filters are retuned for each sample; the second runs a fifth higher, from 450 to
        // 9000 Hz.
        bp1.set(Biquad::Kind::bandpass, hz, 2.0);
        bp2.set(Biquad::Kind::bandpass, hz * 1.5, 2.0);
        // The squared ramp keeps the first half quiet and puts the peak at the very end, where the
        // next section starts.
        pcm[size_t(i)] = (bp1(rng.bipolar()) + 0.6 * bp2(rng.bipolar())) * x * x;
    }
    // Only 10 ms, enough to avoid a click without blunting the climax.
    fade_tail(pcm, 0.01);
    xm::Sample s = to_sample(pcm, "sweep");
    tune(s, c4_hz);
    return instrument("Sweep", std::move(s));
}

}  // namespace synth
