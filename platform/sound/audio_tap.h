// Consumers of the music as heard: the kit hands them every block of interleaved 16-bit
// samples it renders (silence included), on the thread that renders it. --wav and the
// video recorder listen here.
#pragma once
#include <cstddef>
#include <cstdint>

using audio_tap = void (*)(const int16_t* samples, std::size_t frames, int rate, int channels);

// Registers a consumer (up to 8; register before the music starts).
void audio_tap_add(audio_tap consumer);

// Called by the kit for each rendered block.
void audio_tap_feed(const int16_t* samples, std::size_t frames, int rate, int channels);
