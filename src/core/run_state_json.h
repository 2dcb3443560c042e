#pragma once
// The run state as the report shows it, and as a script sets it (`run FIELD TYPE VALUE`).
#include <nlohmann/json.hpp>
#include <string>

namespace eng {
class Engine;
}

namespace game {
struct World;

nlohmann::json runStateJson(const World& w);

// The type a settable run-state field takes ("int", "float" or "bool"), by its report name;
// nullptr when there is no such field (the hero references are not settable).
const char* runFieldType(const std::string& field);
// Sets the field of that engine's game from a value already checked against runFieldType.
// Returns false for an unknown field.
bool setRunField(eng::Engine& e, const std::string& field, double value);
}  // namespace game
