/*
 * Turns the state of a run into JSON and lets single fields be set by the same names. Reading
 * lists the fields directly, while runFieldType and setRunField share one table of member
 * pointers, so a new field must be added in both places. The boss count lies outside RunState and
 * is handled apart from the table.
 */
#include "core/run_state_json.h"

#include <cmath>

#include "core/outside.h"
#include "state/world.h"

namespace game {

nlohmann::json runStateJson(const World& w) {
  const RunState& r = w.run;
  return {{"score", r.score},
          {"heart", r.heart},
          {"mana", r.mana},
          {"timekal", r.timekal},
          {"die", r.die},
          {"countEnemy", r.countEnemy},
          {"countUFO", r.countUFO},
          {"countBossdie", r.countBossdie},
          {"countKaltor", r.countKaltor},
          {"countboss", w.countboss}};
}

namespace {
// Exactly one of the three pointers is set in each row, and which one it is gives the field's
// type.
struct RunField {
  const char* name;
  int RunState::*i = nullptr;
  float RunState::*f = nullptr;
  bool RunState::*b = nullptr;
};
using P = RunState;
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

bool setRunField(eng::Engine& e, const std::string& field, double value) {
  if (field == "countboss") {
    outside::setBossCount(e, static_cast<int>(value));
    return true;
  }
  for (const RunField& r : kFields) {
    if (field != r.name) continue;
    RunState& run = world(e).run;
    // The fraction is cut off, not rounded: 2.9 is stored as 2.
    if (r.i) run.*r.i = static_cast<int>(value);
    if (r.f) run.*r.f = static_cast<float>(value);
    // Any value other than zero counts as true.
    if (r.b) run.*r.b = value != 0;
    return true;
  }
  return false;
}

}  // namespace game
