// Loads every picture and scene and builds the shared tables, behind the loader banner.
#pragma once

void preload();
void tables();
int initsprites();
void calcmap(int* m);
void calcmap1(int* m);
