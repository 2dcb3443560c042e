// libFuzzer: random bytes as a replay file (see tools/fuzz.sh).
#include "app/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return app::fuzzReplay(data, size);
}
