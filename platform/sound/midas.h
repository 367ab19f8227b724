// The sound kit the show calls, under the MIDAS Digital Audio System's names: the
// player is libopenmpt, the output SDL2 audio or the page's Web Audio (or a silent one
// on the clock).
// Sync commands are pattern effect W; the callback gets (parameter, order, row).
#pragma once

struct midas_module;
typedef midas_module* MIDASmodule;
typedef unsigned MIDASmodulePlayHandle;
typedef void (*MIDASsyncCallback)(unsigned syncInfo, unsigned position, unsigned row);

int MIDASstartup();
int MIDASdetectSoundCard();   // nonzero unless the saved set-up is unreadable (a device that fails
                              // to open gives way to the silent output; only the first frame waits)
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

// Our own additions for a player at the keyboard. Pausing stops the music and its clock
// together: nothing is rendered and no sync fires until the music resumes, and the next
// sync then comes as far into the music as it would have; frames presented while paused
// (redraws) do not move the headless music on. Pausing twice is pausing once. Volume
// and mute act on what is heard, never on what --wav or --video record.
int MIDASpauseMusic(int pause);        // nonzero pauses, 0 resumes; returns the new state
int MIDASmusicPaused();
int MIDASsetMute(int mute);            // returns the new state
int MIDASgetMute();
constexpr int MIDASvolumeStep = 10;    // one press of + or -
int MIDASsetVolume(int volume);        // 0..100 (clamped), 100 as recorded; returns it
int MIDASgetVolume();
int MIDASchangeVolume(int steps);      // by steps of MIDASvolumeStep; unmutes; returns the volume

// Our own additions for a module that lacks the show's cues: how many sync commands
// with value syncInfo the song reaches in play order from its start (at most most),
// and whether the playing song has played to its end (as heard, on an output that is
// heard; its last syncs may still wait for their frames).
int MIDAScountSyncs(MIDASmodule module, unsigned syncInfo, int most);
int MIDASsongEnded();
