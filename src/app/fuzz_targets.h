#pragma once
// Entry points shared by the libFuzzer programs in fuzz/ and the bounded fuzz runs of the test
// suite: each takes arbitrary bytes and must neither crash nor report success on garbage.
#include <cstddef>
#include <cstdint>

namespace app {
// The bytes as a script: parsed, and when it parses, played for a few frames on the menu.
int fuzzScript(const uint8_t* data, size_t size);
// The bytes as the settings database file: the store must open (fresh if damaged) and work.
int fuzzSettingsFile(const uint8_t* data, size_t size);
// The bytes as a replay file: refused with one line, or read and played back for a few frames.
int fuzzReplay(const uint8_t* data, size_t size);
}  // namespace app
