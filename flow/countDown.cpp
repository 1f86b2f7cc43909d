/*
 * Runs the save-me countdown and turns its end into a lost level. One routine lowers the remaining
 * seconds and refreshes number and fill, and a second one brings back the close button. Both wait
 * in scaled time, so a time scale of 0 holds them.
 */
#include "flow/countDown.h"

#include <algorithm>
#include <string>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "flow/levelControll.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"
#include "ads/controllEvent.h"
#include "state/SavedKeys.h"

PL_REGISTER(countDown) {
  c.field("uiFill", &countDown::uiFill);
  c.field("uiText", &countDown::uiText);
  c.field("Duration", &countDown::Duration);
  c.field("remainingDuration", &countDown::remainingDuration);
  c.op("countD", &countDown::countD);
  c.op("Being", &countDown::Being);
  c.op("OnEnd", &countDown::OnEnd);
  c.op("UpdateTimer", &countDown::UpdateTimer);
  c.op("waitShowClose", &countDown::waitShowClose);
}

namespace {
pl::GameObject* closeButton() {
  canvasControll* cc = canvasControll::instance;
  return cc ? cc->btClosePanelLose.get() : nullptr;
}
}  // namespace

void countDown::countD() {
  if (pl::GameObject* bt = closeButton()) bt->setActive(false);
  remainingDuration = Duration;
  // Stopping the old routine first keeps two of them from lowering the same counter.
  stopRoutine(co_);
  co_ = startRoutine(UpdateTimer());
  stopRoutine(closeCo_);
  closeCo_ = startRoutine(waitShowClose());
}

// Leaves Duration and the close button's wait untouched, so the fill is still measured against
// Duration.
void countDown::Being(int seconds) {
  remainingDuration = seconds;
  stopRoutine(co_);
  co_ = startRoutine(UpdateTimer());
}

pl::Routine countDown::waitShowClose() {
  co_await pl::WaitSeconds{3};
  if (pl::GameObject* bt = closeButton()) bt->setActive(true);
}

pl::Routine countDown::UpdateTimer() {
  // Zero is included: from 10, the number 0 is also shown for its own second before OnEnd runs.
  while (remainingDuration >= 0) {
    if (uiText) uiText->text = std::to_string(remainingDuration % 60);
    // The cast avoids integer division, so 7 of 10 fills 0.7. A zero Duration would divide by zero
    // and gives an empty fill; the clamp holds a start above Duration, such as 15 of 10, at full.
    if (uiFill)
      uiFill->setFillAmount(Duration == 0 ? 0.0f
                                          : std::clamp(static_cast<float>(remainingDuration) / Duration, 0.0f, 1.0f));
    remainingDuration -= 1;
    co_await pl::WaitSeconds{1};
    co_await pl::NextFrame{};
  }
  OnEnd();
}

void countDown::OnEnd() {
  canvasControll* cc = canvasControll::instance;
  if (cc) cc->showPanelEndGame();
  gameControll* gc = gameControll::instance;
  levelControll* lc = levelControll::instance;
  const std::string name = lc ? lc->nameLV : (gc ? gc->chuoi : std::string());
  if (auto* f = controllEvent::instance)
    f->LogEvent2ParamValue("level_lose", "level", "level_name", std::to_string(gc ? gc->levelLuu : 0), name);
  // The loss is counted whether or not the event was logged, under the same kind of key as a level
  // timer running out.
  const std::string key = savedKeys::levelKey("count_lose", name);
  pl::Prefs::AddInt(key, 1);
  // Hiding the panel ends this countdown with it.
  if (cc && cc->panelLose) cc->panelLose->setActive(false);
  else gameObject()->setActive(false);
}
