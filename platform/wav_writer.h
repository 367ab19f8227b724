// A 16-bit PCM WAV file written as the music plays; the sizes are filled in at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class wav_writer {
public:
    bool open(const std::string& path, int rate, int channels);
    void write(const int16_t* samples, std::size_t frames);
    bool close();   // false when any write failed
    bool is_open() const { return file_ != nullptr; }

private:
    FILE* file_ = nullptr;
    int rate_ = 48000;
    int channels_ = 2;
    uint64_t data_bytes_ = 0;
    bool failed_ = false;
};
