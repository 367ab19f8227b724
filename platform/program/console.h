// The text console: key polling (the one key press the show ever waits for).
#pragma once

bool platform_key_available();   // a key is waiting (end of input counts as a key)
