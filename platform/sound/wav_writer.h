// A 16-bit PCM WAV file written as the music plays; the sizes are filled in at the end.
// It is written under a temporary name next to the target and renamed at close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class wav_writer {
public:
    // path: the checked, absolute target (output_check_target). False with error set.
    bool open(const std::string& path, int rate, int channels, std::string& error);
    bool write(const int16_t* samples, std::size_t frames);   // false once any write failed
    bool close(std::string& error);   // false when any write failed; the target is then untouched
    bool is_open() const { return file_ != nullptr; }
    // The system's reason for the first failed write ("No space left on device").
    std::string cause() const;

private:
    FILE* file_ = nullptr;
    std::string path_, tmp_;
    int rate_ = 48000;
    int channels_ = 2;
    uint64_t data_bytes_ = 0;
    bool failed_ = false;
    int errno_ = 0;
    void fail();
};
