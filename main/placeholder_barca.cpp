// TEMPORARY: stands in for the boat scene until it lands; delete this file then.
#include "main/effects.h"

void barca() {}
