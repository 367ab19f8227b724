// Static storage of the three universes: all zero at program start.
#include "engine3d/universes.h"

TUNIVERSE scenabarca;
TUNIVERSE scenalogo;
TUNIVERSE scenamorph;
