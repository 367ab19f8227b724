// Seeks back without starting from the first frame again. Before a whole-show run opens
// its window and sound, it forks a keeper: the same run, headless and silent, computing
// every frame unseen as a run started further in computes its lead-in, that leaves a
// frozen copy of itself (a snapshot) every ten seconds of show. A seek back asks the
// keeper for a player: the latest snapshot before the frame (or the keeper itself,
// when it is not past it) forks one, which takes the command line the restart would
// have had, opens the window and the sound and computes on to the frame. The original
// process then only waits for the players and ends with the last one's status; the
// keeper and its snapshots die with it. Where no snapshot applies (part runs,
// recordings, --loop, no fork), or one fails, the program starts again (exec) instead.
// QUILLON_SNAPSHOTS=0 in the environment turns them off.
#pragma once
#include <cstdint>

// In platform_init, before the window and the sound device open. In the keeper it
// returns with the options of a headless run that never reaches its first shown frame.
void snapshots_start();
// After each frame computed unseen: the keeper leaves snapshots and answers seeks here.
void snapshots_after_lead_in(uint64_t frame);
// At the end of the show: the keeper stays here, answering seeks, until the original ends.
void snapshots_show_over();
