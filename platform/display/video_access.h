// The bracket around every presentation (near-pointer access on the original): between
// begin and end the presentation writes video memory through vesamem; end hands the
// finished picture to the screen, the screenshots and the frame clock.
#pragma once

void video_access_begin();
void video_access_end();
