// The bracket around every presentation (near-pointer access on the original): between
// begin and end the presentation writes video memory through vesamem; end hands the
// finished picture to the screen, the screenshots and the frame clock.
#pragma once
#include <cstdint>

// False when nobody sees this picture (a frame computed on the way to a start or a
// seek): the presentation then leaves video memory as it is and does only what the
// show's own state needs.
bool video_access_begin();
// The presentation wrote rows [first_row, first_row + rows) of the mode and no others.
void video_access_end(int first_row, int rows);

// Runs in end after each presentation, before the frame is counted (the player's
// controls: keys, pauses and jumps); null for nothing.
void video_access_after_present(void (*step)());

// Runs in end after each frame computed unseen, once it is counted and the music has
// followed it (n is its number); null for nothing.
void video_access_after_lead_in(void (*step)(uint64_t n));

// Runs in end after the last frame of --length has been presented and counted; it does
// not return.
void video_access_on_clip_end(void (*end)());
