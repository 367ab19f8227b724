// The page has no processes to fork: every seek back starts the program again.
#include "platform/program/snapshots.h"

void snapshots_start() {}
void snapshots_after_lead_in(uint64_t) {}
void snapshots_show_over() {}
