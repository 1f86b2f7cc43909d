#include "state/Events.h"

#include "ads/controllEvent.h"
#include "platform/sdk/Analytics.h"

namespace stateEvents {
namespace {

// Through the live forwarder, for up to two text parameters; false when there is none.
bool viaForwarder(const std::string& name, const TextParams& params) {
  controllEvent* f = controllEvent::instance;
  if (!f || params.size() > 2) return false;
  if (params.empty()) f->LogEvent0ParamValue(name);
  else if (params.size() == 1) f->LogEvent1ParamValueString(name, params[0].first, params[0].second);
  else f->LogEvent2ParamValue(name, params[0].first, params[1].first, params[0].second, params[1].second);
  return true;
}

}  // namespace

void sendEvent(const std::string& name, const TextParams& params) {
  if (viaForwarder(name, params)) return;
  pl::Params out;
  for (const auto& [k, v] : params) out.emplace_back(k, v);
  pl::analytics::client().logEvent(name, out);
  pl::analytics::attribution().logEvent(name, out);
}

}  // namespace stateEvents
