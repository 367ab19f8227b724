/*
 * Streams 16-bit samples into a temporary file behind a 44-byte header and hands it over to the
 * target name only when all of it was written. The header goes out first with a data size of zero,
 * the bytes are counted as they follow, and closing rewinds to write it again with the real count.
 * The first failure is kept with its errno; later writes are then refused, and closing deletes the
 * temporary file.
 */
#include "platform/sound/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/output_file.h"

namespace {

// Shifts put the low byte first on any host: 48000 (0xBB80) is stored as 80 BB.
void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void header(unsigned char* h, int rate, int channels, uint64_t data_bytes) {
    // RIFF sizes are 32 bits; a longer take keeps the largest size that fits.
    const uint32_t data = data_bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(data_bytes);
    const auto ch = static_cast<unsigned>(channels);
    const auto r = static_cast<uint32_t>(rate);
    std::copy_n("RIFF", 4, h);
    put32(h + 4, 36 + data);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put32(h + 16, 16);
    put16(h + 20, 1);   // PCM
    put16(h + 22, ch);
    put32(h + 24, r);
    // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000.
    put32(h + 28, r * ch * 2);
    put16(h + 32, ch * 2);
    put16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    put32(h + 40, data);
}

}  // namespace

// Call it straight after the failed call, before another one changes errno.
void wav_writer::fail() {
    if (!failed_) errno_ = errno;
    failed_ = true;
}

std::string wav_writer::cause() const { return errno_ ? std::strerror(errno_) : "a write failed"; }

bool wav_writer::open(const std::string& path, int rate, int channels, std::string& error) {
    const int fd = output_create_temp(path, ".part", tmp_, error);
    if (fd < 0) return false;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error = "cannot write " + tmp_ + ": " + std::strerror(errno);
        ::close(fd);
        std::remove(tmp_.c_str());
        return false;
    }
    path_ = path;
    channels_ = channels;
    rate_ = rate;
    data_bytes_ = 0;
    unsigned char h[44];
    header(h, rate, channels, 0);
    failed_ = false;
    errno_ = 0;
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) fail();
    return true;
}

bool wav_writer::write(const int16_t* samples, std::size_t frames) {
    if (!file_ || failed_) return !failed_;
    unsigned char buf[4096];
    const std::size_t total = frames * static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i < total;) {
        std::size_t n = 0;
        // n grows by whole samples, 2048 to a full buffer, so none is split between two writes.
        for (; n + 2 <= sizeof buf && i < total; n += 2, ++i) put16(buf + n, static_cast<uint16_t>(samples[i]));
        if (std::fwrite(buf, 1, n, file_) != n) {
            fail();
            return false;
        }
        data_bytes_ += n;
    }
    return true;
}

bool wav_writer::close(std::string& error) {
    if (!file_) return true;
    unsigned char h[44];
    header(h, rate_, channels_, data_bytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) fail();
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (failed_) {
        error = "writing " + path_ + " failed: " + cause();
        std::remove(tmp_.c_str());
        return false;
    }
    return output_commit(tmp_, path_, error);
}
