// Scene script (.OS) reader: binds archive records into named objects and the camera.
#pragma once
#include "engine3d/records.h"

void carica_oggetti_scena(TUNIVERSE* univ);
void get_object_name(const char* objline, char* nome);
int comp_names(const char* s1, const char* s2);   // 0 on a match, -1 otherwise

// Fatal report: text mode, the header line, then 1 and 2 the loaders' lines, 3 msg as
// plain text; exits with status 1.
[[noreturn]] void qbxerrormsg(int errorno, const char* msg);
