// The nine effects of the show, in running order, and the boat scene the water calls.
#pragma once

void waterfx();    // water surface (calls barca between its first and second phase)
void blobsfx();    // metaballs
void logo();       // spinning logo
void dune();       // plasma tunnel with particles
void djtunfx();    // ray-cast tunnel
void voxelfx();    // voxel landscape
void facemorph();  // morphing head
void zblur();      // zoom blur
void tunnelfx();   // bump tunnel

void barca();      // boat scene
