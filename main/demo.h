// The show's script: start-up, the nine effects, shut-down. Returns the exit status.
#pragma once

int demo_main();
