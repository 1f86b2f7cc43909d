/*
 * Turns calls carrying a name and loose parameters into one ordered parameter list and delivers it
 * to two clients. The LogEvent methods do no sending of their own: they pair names with values,
 * mostly through textParams, and pass the list to sendBoth, the one place that talks to the
 * clients. Start-up only settles which instance survives and fills the music reference, which the
 * event path doesn't read.
 */
#include "ads/controllEvent.h"

#include "platform/core/Engine.h"
#include "platform/sdk/Analytics.h"
#include "services/musicBackGround.h"

// The quoted names are separate from the C++ identifiers, so renaming a method here leaves its
// registered name unchanged until the string is edited as well.
PL_REGISTER(controllEvent) {
  c.field("musicBackGround_", &controllEvent::musicBackGround_);
  c.op("LogEvent0ParamValue", &controllEvent::LogEvent0ParamValue);
  c.op("LogEvent1ParamValueString", &controllEvent::LogEvent1ParamValueString);
  c.op("LogEvent1ParamValueLong", &controllEvent::LogEvent1ParamValueLong);
  c.op("LogEvent1ParamValueBool", &controllEvent::LogEvent1ParamValueBool);
  c.op("LogEvent2ParamValue", &controllEvent::LogEvent2ParamValue);
  c.op("LogEvent3ParamValue", &controllEvent::LogEvent3ParamValue);
  c.op("LogEvent4ParamValue", &controllEvent::LogEvent4ParamValue);
  c.op("LogEvent6ParamValue", &controllEvent::LogEvent6ParamValue);
}

namespace {

// The analytics client gets the parameter array, then the attribution client the same
// parameters as a text map in the same order (no map at all for an event without any).
void sendBoth(const std::string& name, const pl::Params& analytics) {
  pl::analytics::client().logEvent(name, analytics);
  // An event without parameters takes the one-argument call and returns, so the attribution client
  // isn't handed an empty map.
  if (analytics.empty()) {
    pl::analytics::attribution().logEvent(name);
    return;
  }
  pl::Params map;
  map.reserve(analytics.size());
  // Despite its name, map is a pl::Params filled by appending, so order and repeated names
  // survive. paramText turns each value, numbers included, into text.
  for (const auto& p : analytics) map.emplace_back(p.name, pl::paramText(p.value));
  pl::analytics::attribution().logEvent(name, map);
}

// Text parameters: names[i] = values[i].
pl::Params textParams(std::initializer_list<const std::string*> names, std::initializer_list<const std::string*> values) {
  // The lists hold pointers to the caller's strings, which avoids copying them into the
  // initializer lists; the strings need to live only until this returns.
  pl::Params out;
  auto v = values.begin();
  for (const std::string* n : names) {
    // A name without a value gets empty text: names {a, b} with values {x} give a = "x" and b =
    // "". Surplus values are ignored.
    out.emplace_back(*n, v != values.end() ? **v : std::string());
    // The iterator stops at the end, because stepping past it would be undefined.
    if (v != values.end()) ++v;
  }
  return out;
}

}  // namespace

void controllEvent::awake() {
  // A copy that loses the claim leaves here, before it touches the reference.
  if (!claimSurvivingInstance()) return;
  // A reference that is already set is kept; the shared instance only fills an empty one.
  if (!musicBackGround_) musicBackGround_ = musicBackGround::instance;
}

void controllEvent::LogEvent0ParamValue(const std::string& eventName) { sendBoth(eventName, {}); }

void controllEvent::LogEvent1ParamValueString(const std::string& eventName, const std::string& paramName1,
                                              const std::string& paramValue) {
  sendBoth(eventName, textParams({&paramName1}, {&paramValue}));
}

void controllEvent::LogEvent1ParamValueLong(const std::string& eventName, const std::string& paramName1,
                                            double paramValue) {
  // The value skips textParams so that it stays a double for the analytics client. A double holds
  // whole numbers exactly up to 2^53; larger ones may be rounded.
  sendBoth(eventName, pl::Params{{paramName1, paramValue}});
}

void controllEvent::LogEvent1ParamValueBool(const std::string& eventName, const std::string& paramName1,
                                            bool paramValue) {
  // The explicit std::string matters because a bare const char* can convert implicitly to bool.
  sendBoth(eventName, pl::Params{{paramName1, std::string(boolText(paramValue))}});
}

void controllEvent::LogEvent2ParamValue(const std::string& eventName, const std::string& paramName1,
                                        const std::string& paramName2, const std::string& paramValue1,
                                        const std::string& paramValue2) {
  // Pairing is purely by position, and all arguments are strings, so a swapped name and value
  // would still compile.
  sendBoth(eventName, textParams({&paramName1, &paramName2}, {&paramValue1, &paramValue2}));
}

void controllEvent::LogEvent3ParamValue(const std::string& eventName, const std::string& paramName1,
                                        const std::string& paramName2, const std::string& pramName3,
                                        const std::string& paramValue, const std::string& paramValue2,
                                        const std::string& paramValue3) {
  sendBoth(eventName, textParams({&paramName1, &paramName2, &pramName3}, {&paramValue, &paramValue2, &paramValue3}));
}

void controllEvent::LogEvent4ParamValue(const std::string& eventName, const std::string& paramName1,
                                        const std::string& paramName2, const std::string& pramName3,
                                        const std::string& pramName4, const std::string& paramValue1,
                                        const std::string& paramValue2, const std::string& paramValue3,
                                        const std::string& paramValue4) {
  sendBoth(eventName, textParams({&paramName1, &paramName2, &pramName3, &pramName4},
                                 {&paramValue1, &paramValue2, &paramValue3, &paramValue4}));
}

void controllEvent::LogEvent6ParamValue(const std::string& eventName, const std::string& paramName1,
                                        const std::string& paramName2, const std::string& pramName3,
                                        const std::string& pramName4, const std::string& pramName5,
                                        const std::string& pramName6, const std::string& paramValue1,
                                        const std::string& paramValue2, const std::string& paramValue3,
                                        const std::string& paramValue4, const std::string& paramValue5,
                                        const std::string& paramValue6) {
  // Both lists must stay in step: the third name is paired with the third value, and so on up to
  // the sixth.
  sendBoth(eventName,
           textParams({&paramName1, &paramName2, &pramName3, &pramName4, &pramName5, &pramName6},
                      {&paramValue1, &paramValue2, &paramValue3, &paramValue4, &paramValue5, &paramValue6}));
}
