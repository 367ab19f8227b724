// The show's three scenes, loaded once by the preload.
#pragma once
#include "engine3d/records.h"

extern TUNIVERSE scenabarca;   // boat
extern TUNIVERSE scenalogo;    // spinning logo
extern TUNIVERSE scenamorph;   // face morph
