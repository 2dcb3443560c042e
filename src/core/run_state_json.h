#pragma once
// The run state as the report shows it, and as a script sets it (`run FIELD TYPE VALUE`).
#include <nlohmann/json.hpp>
#include <string>

namespace game {
struct World;

nlohmann::json runStateJson(const World& w);

// The type a settable run-state field takes ("int", "float" or "bool"), by its report name;
// nullptr when there is no such field (the hero references are not settable).
const char* runFieldType(const std::string& field);
// Sets the field from a value already checked against runFieldType. Returns false for an
// unknown field.
bool setRunField(const std::string& field, double value);
}  // namespace game
