// Raw and packed picture loaders and their fatal error routine.
#pragma once

void loadraw(int xwid, int ywid, void* buffer, const char* file);
void loadqbx(int xwid, int ywid, void* buffer, const char* file);
[[noreturn]] void qbxerror(int errorno);
