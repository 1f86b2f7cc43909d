#pragma once
// The event forwarder `controllEvent`: one persistent object that sends every analytics event
// to both clients (the analytics client, then the attribution client). Not created by any
// scene yet, so `controllEvent::instance` stays null and senders use the clients directly;
// only the operations the game calls today are here.
#include <string>

#include "platform/core/Behaviour.h"

class controllEvent : public pl::Registered<controllEvent> {
  PL_CLASS(controllEvent)
 public:
  void awake() override;

  void LogEvent0ParamValue(const std::string& eventName);
  void LogEvent1ParamValueString(const std::string& eventName, const std::string& paramName1,
                                 const std::string& paramValue);
  // The value goes to the analytics client as a number and to the attribution client as text.
  void LogEvent1ParamValueLong(const std::string& eventName, const std::string& paramName1, float paramValue);
  void LogEvent2ParamValue(const std::string& eventName, const std::string& paramName1, const std::string& paramName2,
                           const std::string& paramValue1, const std::string& paramValue2);
};
