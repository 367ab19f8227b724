// Building a resource archive from a text manifest naming OBJ meshes, PNG images and
// key tracks.
#pragma once
#include <string>
#include <vector>

struct build_note {
    bool warning = false;
    std::string text;
};

// Reads the manifest and returns the archive bytes; throws std::runtime_error with
// "file:line: message" on any fault. notes gets each mesh's summary and every warning;
// the archive's file name says which of the show's scenes it is for, if any.
std::vector<unsigned char> build_archive(const std::string& manifest_path, const std::string& archive_path,
                                         std::vector<build_note>& notes);
