#include "state/Events.h"

#include <exception>

#include "platform/sdk/Analytics.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace stateEvents {
namespace {

// The forwarder's operation for this many text parameters, with its argument list.
bool viaForwarder(const std::string& name, const TextParams& params) {
  pl::Engine* engine = pl::Engine::current();
  if (!engine || params.size() > 2) return false;
  auto live = engine->findComponents("controllEvent");
  if (live.empty()) return false;
  std::vector<std::string> args{name};
  const char* op = "LogEvent0ParamValue";
  if (params.size() == 1) {
    op = "LogEvent1ParamValueString";
    args.push_back(params[0].first);
    args.push_back(params[0].second);
  } else if (params.size() == 2) {
    op = "LogEvent2ParamValue";
    args.push_back(params[0].first);
    args.push_back(params[1].first);
    args.push_back(params[0].second);
    args.push_back(params[1].second);
  }
  try {
    live.front()->callOp(op, args);
    return true;
  } catch (const std::exception& e) {
    pl::log::error("event " + name + ": controllEvent." + op + " failed: " + e.what());
    return false;
  }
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
