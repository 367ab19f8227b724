// How far the music has played, for the recorder's progress line. Read on the thread
// that renders the music: the main thread of a headless run.
#pragma once

// False when no music plays (not started, or stopped and freed).
bool midas_music_progress(double& position_seconds, double& length_seconds);
