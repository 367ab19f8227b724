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
