/*
 * Reads and writes the run counters by name, so that a report and a script can share the same
 * field names. Reading builds one JSON object from the static members of PlayerControl, while
 * writing looks the name up in a table of typed pointers. The boss count is kept behind outside::
 * and is therefore handled apart in each function.
 */
#include "core/run_state_json.h"

#include <cmath>

#include "core/outside.h"
#include "core/player_control.h"

namespace game {

nlohmann::json runStateJson() {
  using P = PlayerControl;
  return {{"score", P::score},
          {"heart", P::heart},
          {"mana", P::mana},
          {"timekal", P::timekal},
          {"die", P::die},
          {"countEnemy", P::countEnemy},
          {"countUFO", P::countUFO},
          {"countBossdie", P::countBossdie},
          {"countKaltor", P::countKaltor},
          {"countboss", outside::bossCount()}};
}

namespace {
// Exactly one of the three pointers is set in each row, and which one it is gives the field its
// type. A new field needs a row here and an entry in runStateJson.
struct RunField {
  const char* name;
  int* i = nullptr;
  float* f = nullptr;
  bool* b = nullptr;
};
using P = PlayerControl;
const RunField kFields[] = {{"score", nullptr, &P::score},      {"heart", nullptr, &P::heart},
                            {"mana", nullptr, &P::mana},        {"timekal", nullptr, &P::timekal},
                            {"die", nullptr, nullptr, &P::die}, {"countEnemy", &P::countEnemy},
                            {"countUFO", &P::countUFO},         {"countBossdie", &P::countBossdie},
                            {"countKaltor", &P::countKaltor}};
}  // namespace

const char* runFieldType(const std::string& field) {
  if (field == "countboss") return "int";
  for (const RunField& r : kFields)
    if (field == r.name) return r.i ? "int" : r.f ? "float" : "bool";
  return nullptr;
}

bool setRunField(const std::string& field, double value) {
  if (field == "countboss") {
    outside::setBossCount(static_cast<int>(value));
    return true;
  }
  for (const RunField& r : kFields) {
    if (field != r.name) continue;
    // Conversion follows the field: 2.9 becomes 2 in an int, stays 2.9 in a float, and turns a
    // bool true.
    if (r.i) *r.i = static_cast<int>(value);
    if (r.f) *r.f = static_cast<float>(value);
    if (r.b) *r.b = value != 0;
    return true;
  }
  return false;
}

}  // namespace game
