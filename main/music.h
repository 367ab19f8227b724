// The program's music glue: starts and stops the module and counts the cues.
#pragma once
#include <atomic>

extern std::atomic<int> curr_effect;   // sync events with value 153 seen so far

void startModuloMIDAS();
void endModuloMIDAS();
void MIDAScallback(unsigned syncInfo, unsigned position, unsigned row);
