// The sound kit the show calls, under the MIDAS Digital Audio System's names: the
// player is libopenmpt, the output SDL2 audio (or a silent device on the clock).
// Sync commands are pattern effect W; the callback gets (parameter, order, row).
#pragma once

struct midas_module;
typedef midas_module* MIDASmodule;
typedef unsigned MIDASmodulePlayHandle;
typedef void (*MIDASsyncCallback)(unsigned syncInfo, unsigned position, unsigned row);

int MIDASstartup();
int MIDASdetectSoundCard();   // nonzero when an output can be opened (the silent one always can)
int MIDASconfig();            // nonzero when a configuration is accepted; 0 when the set-up is cancelled
int MIDASinit();
MIDASmodule MIDASloadModule(const char* fileName);   // null when the module cannot be loaded
MIDASmodulePlayHandle MIDASplayModule(MIDASmodule module, int loopSong);
int MIDASsetMusicSyncCallback(MIDASmodulePlayHandle playHandle, MIDASsyncCallback callback);
int MIDASstopModule(MIDASmodulePlayHandle playHandle);
int MIDASfreeModule(MIDASmodule module);
int MIDASclose();

// Our own addition, for starting the show at a later part: moves the playing song to
// the row of the count-th sync command with value syncInfo (from 1, in play order);
// that command and those before it count as heard and are not reported again.
// Nonzero on success; 0 (and play goes on where it was) when the song has fewer.
int MIDASseekSync(MIDASmodulePlayHandle playHandle, unsigned syncInfo, int count);
