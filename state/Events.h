#pragma once
// Sends an analytics event from the saved-state code. Goes through the event forwarder
// (controllEvent) when one is live, else straight to both analytics clients with the same
// parameters, in the same order (analytics first, then attribution).
#include <string>
#include <utility>
#include <vector>

namespace stateEvents {

// Parameters are (name, text value) pairs, as the launch events send them.
using TextParams = std::vector<std::pair<std::string, std::string>>;

void sendEvent(const std::string& name, const TextParams& params = {});

}  // namespace stateEvents
