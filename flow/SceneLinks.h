#pragma once
// Calls between game objects that may not be in the scene: the ad scheduler, the player, the
// display. Everything is looked up by class name at the moment of use, and a missing object,
// field or operation is simply skipped (the caller gets false or nothing back).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Reflection.h"

namespace pl::links {

// The first live component of `className` (subclasses included), or null.
Behaviour* find(const std::string& className);
// Runs `op` on it when both exist; false otherwise (an operation that throws is logged).
bool call(const std::string& className, const std::string& op, const std::vector<std::string>& args = {});
bool call(Behaviour* target, const std::string& op, const std::vector<std::string>& args = {});
// Reads or writes a reflected field of it.
std::optional<Json> get(const std::string& className, const std::string& field);
std::optional<Json> get(Behaviour* target, const std::string& field);
bool set(const std::string& className, const std::string& field, const Json& value);
bool set(Behaviour* target, const std::string& field, const Json& value);
// A field read as a flag (missing reads `def`).
bool flag(const std::string& className, const std::string& field, bool def = false);

}  // namespace pl::links
