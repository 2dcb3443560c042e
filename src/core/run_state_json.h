#pragma once
// The run state as the report shows it.
#include <nlohmann/json.hpp>

namespace game {
nlohmann::json runStateJson();
}
