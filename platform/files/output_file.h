// Output files (WAV, video, screenshots): the target is checked before the show
// starts, and the file is written under a temporary name of its own, created
// exclusively next to the target, then renamed over it, so that a reader never sees
// half a file and a link planted at a predictable name is never followed.
#pragma once
#include <string>

#include "platform/files/replace_file.h"

// Resolves name against the current directory and checks that a file can be created
// there: a non-empty name, not a directory, not an existing file of the protected
// directory, in an existing directory we may write into. On success target is the
// absolute path; otherwise error says why.
bool output_check_target(const std::string& name, std::string& target, std::string& error);

// The show's data directory: no output may replace a file in it (a recording named
// after the module would destroy the music it records).
void output_protect_directory(const std::string& dir);

// The same for a directory that files will be written into; missing directories are
// created. target is the absolute path.
bool output_check_directory(const std::string& name, std::string& target, std::string& error);

// A write error while the show runs (a full disk, a vanished directory): recorded from
// whichever thread meets it, with its message printed once; the main loop then ends
// the program with status 1 after the frame (output_stop_if_failed).
void output_report_failure(const std::string& message);
bool output_failed();
void output_stop_if_failed();
