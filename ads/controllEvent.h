#pragma once
// The event forwarder `controllEvent`: the one persistent object that sends every analytics
// event to both clients, the analytics client first, then the attribution client. Created in
// the start scene and kept across scene changes; a later copy removes itself.
//
// Parameters keep their order: names first, then values. Text values go to both clients as
// they are; the one numeric parameter ("loading_time") goes to the analytics client as a 64-bit
// float and to the attribution client as its decimal text; flags are sent as "True"/"False".
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

class musicBackGround;

class controllEvent : public pl::Registered<controllEvent> {
  PL_CLASS(controllEvent)
 public:
  pl::Ref<musicBackGround> musicBackGround_;  // taken on creation; not otherwise used here

  void awake() override;

  // The text of a flag as the game sends it.
  static const char* boolText(bool value) { return value ? "True" : "False"; }

  void LogEvent0ParamValue(const std::string& eventName);
  void LogEvent1ParamValueString(const std::string& eventName, const std::string& paramName1,
                                 const std::string& paramValue);
  // The value goes to the analytics client as a number and to the attribution client as text.
  void LogEvent1ParamValueLong(const std::string& eventName, const std::string& paramName1, double paramValue);
  void LogEvent1ParamValueBool(const std::string& eventName, const std::string& paramName1, bool paramValue);
  void LogEvent2ParamValue(const std::string& eventName, const std::string& paramName1, const std::string& paramName2,
                           const std::string& paramValue1, const std::string& paramValue2);
  void LogEvent3ParamValue(const std::string& eventName, const std::string& paramName1, const std::string& paramName2,
                           const std::string& pramName3, const std::string& paramValue,
                           const std::string& paramValue2, const std::string& paramValue3);
  void LogEvent4ParamValue(const std::string& eventName, const std::string& paramName1, const std::string& paramName2,
                           const std::string& pramName3, const std::string& pramName4,
                           const std::string& paramValue1, const std::string& paramValue2,
                           const std::string& paramValue3, const std::string& paramValue4);
  void LogEvent6ParamValue(const std::string& eventName, const std::string& paramName1, const std::string& paramName2,
                           const std::string& pramName3, const std::string& pramName4, const std::string& pramName5,
                           const std::string& pramName6, const std::string& paramValue1,
                           const std::string& paramValue2, const std::string& paramValue3,
                           const std::string& paramValue4, const std::string& paramValue5,
                           const std::string& paramValue6);
};
