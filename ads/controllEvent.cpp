#include "ads/controllEvent.h"

#include "platform/core/Engine.h"
#include "platform/sdk/Analytics.h"

PL_REGISTER(controllEvent) {
  c.op("LogEvent0ParamValue", &controllEvent::LogEvent0ParamValue);
  c.op("LogEvent1ParamValueString", &controllEvent::LogEvent1ParamValueString);
  c.op("LogEvent1ParamValueLong", &controllEvent::LogEvent1ParamValueLong);
  c.op("LogEvent2ParamValue", &controllEvent::LogEvent2ParamValue);
}

namespace {
void sendBoth(const std::string& name, const pl::Params& analytics, const pl::Params& attribution) {
  pl::analytics::client().logEvent(name, analytics);
  pl::analytics::attribution().logEvent(name, attribution);
}
}  // namespace

void controllEvent::awake() { claimSurvivingInstance(); }

void controllEvent::LogEvent0ParamValue(const std::string& eventName) {
  pl::analytics::client().logEvent(eventName);
  pl::analytics::attribution().logEvent(eventName);
}

void controllEvent::LogEvent1ParamValueString(const std::string& eventName, const std::string& paramName1,
                                              const std::string& paramValue) {
  const pl::Params p{{paramName1, paramValue}};
  sendBoth(eventName, p, p);
}

void controllEvent::LogEvent1ParamValueLong(const std::string& eventName, const std::string& paramName1,
                                            float paramValue) {
  const double v = static_cast<double>(paramValue);
  sendBoth(eventName, pl::Params{{paramName1, v}}, pl::Params{{paramName1, pl::paramText(v)}});
}

void controllEvent::LogEvent2ParamValue(const std::string& eventName, const std::string& paramName1,
                                        const std::string& paramName2, const std::string& paramValue1,
                                        const std::string& paramValue2) {
  const pl::Params p{{paramName1, paramValue1}, {paramName2, paramValue2}};
  sendBoth(eventName, p, p);
}
