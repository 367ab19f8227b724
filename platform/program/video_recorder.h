// Records the presented frames and the music to a video file through ffmpeg (run as a
// subprocess found on PATH). Its intermediate files are temporaries of its own next to
// the target, and the finished file is renamed over the target. Headless runs only: frames and samples both follow the
// virtual clock, so picture and sound are in step by construction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// --video: checks the target (a known extension, a writable directory), finds ffmpeg by
// absolute path, and hooks the recorder to the presented frames and the music tap;
// ffmpeg starts with the first graphics frame, at its size. path is taken relative to
// the directory the program was started in. Returns -1 to go
// on, else the exit status with error set: 2 for a name we cannot record to, 1 when the
// directory is not writable or ffmpeg is missing.
int video_recorder_prepare(const std::string& path, std::string& error);

// Starts ffmpeg for frames of width x height at fps. False with a message when ffmpeg
// is missing or cannot be started.
bool video_recorder_start(const std::string& path, int width, int height, int fps, std::string& error);
bool video_recorder_active();
bool video_recorder_failed_to_start();   // --video was asked for but ffmpeg could not start
// One presented frame as packed RGB, width * height * 3 bytes.
void video_recorder_frame(const unsigned char* rgb);
// Interleaved signed 16-bit samples of the music as heard.
void video_recorder_audio(const int16_t* samples, std::size_t frames, int rate, int channels);
// Ends the recording and muxes picture and sound into the file. False with a message on failure.
bool video_recorder_finish(std::string& error);
// The screen went to text mode: the terminal's text comes next, so a progress line
// kept in place is ended first.
void video_recorder_text_mode();
// Finds a program in the absolute directories of PATH; empty when absent.
std::string find_on_path(const std::string& program);
