/*
 * Adds one to a stored win or loss counter when its object is enabled and logs an event when the
 * new count is a milestone.
 */
#include "flow/CountWin.h"

#include <algorithm>
#include <string>

#include "platform/data/PrefsStore.h"
#include "state/Data.h"
#include "ads/controllEvent.h"

PL_REGISTER(CountWin) { c.field("numberCampaignA", &CountWin::numberCampaignA); }
PL_REGISTER(CountLose) { c.field("numberCampaignA", &CountLose::numberCampaignA); }

namespace {
// A stored 4 becomes 5, which is in the default list, so a win logs "campaign_complete_level_5".
// The count is saved before the event object is looked up, so a milestone reached without one is
// not reported later.
void countAndReport(const Data::IntValue& counter, const std::vector<int>& milestones, const std::string& prefix) {
  const int n = counter.get() + 1;
  counter.set(n);
  if (std::find(milestones.begin(), milestones.end(), n) == milestones.end()) return;
  if (auto* f = controllEvent::instance)
    f->LogEvent2ParamValue(prefix + std::to_string(n), "day", "session", std::to_string(pl::Prefs::GetInt("day", 0)),
                           std::to_string(pl::Prefs::GetInt("session", 1)));
}
}  // namespace

void CountWin::onEnable() { countAndReport(Data::CountWin, numberCampaignA, "campaign_complete_level_"); }
void CountLose::onEnable() { countAndReport(Data::CountLose, numberCampaignA, "campaign_failed_level_"); }
