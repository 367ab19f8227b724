// Engine start and shut-down.
#pragma once

void init_3qbx_engine();
void close_3qbx_engine();
