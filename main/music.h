// The program's music glue: starts and stops the module and counts the cues.
#pragma once
#include <atomic>

#include "platform/sound/midas.h"

extern std::atomic<int> curr_effect;       // sync events with value 153 seen so far
extern MIDASmodule module;                 // loaded by the preload, freed by endModuloMIDAS
extern MIDASmodulePlayHandle pHandle;      // the playing instance

// Cues (W99) the show needs: the last effect ends at the twelfth.
constexpr int show_cues = 12;

// Says on stderr when the module holds fewer cues than the show needs.
void check_module_cues(const char* name);
void startModuloMIDAS();
void endModuloMIDAS();
void MIDAScallback(unsigned syncInfo, unsigned position, unsigned row);
