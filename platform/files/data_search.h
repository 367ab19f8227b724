// Finding the show's data when --data does not name it: $QUILLON_DATA, "data" in the
// current directory, the build tree's data next to the executable, then the installed
// data (share/quillon beside the executable's directory, then where the build was
// configured to install it). A directory holds the show when the module, the first
// file read, is in it.
#pragma once
#include <string>
#include <vector>

struct data_search_place {
    std::string what;   // where the name came from, for the report
    std::string dir;    // "" when that source names nothing (QUILLON_DATA unset)
};

// The places in the order they are tried; exe_dir is the executable's directory.
std::vector<data_search_place> data_search_places(const char* env_value, const std::string& exe_dir,
                                                  const std::string& installed_dir);
bool data_search_holds_show(const std::string& dir);

// Unless --data was given, sets g_options.data_dir to the first place that holds the
// show, as an absolute path. When none does, says on stderr what was tried and what to
// do, which is the whole message: false then, and the program ends with status 1.
// Before any change of directory.
bool data_search_resolve();
