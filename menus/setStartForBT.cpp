#include "menus/setStartForBT.h"

#include "flow/bestRuns.h"
#include "flow/canvasControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/media/UI.h"
#include "platform/core/GameObject.h"
#include "platform/data/PrefsStore.h"

PL_REGISTER(setStartForBT) {
  c.field("name", &setStartForBT::name);
  c.field("img1", &setStartForBT::img1);
  c.field("img2", &setStartForBT::img2);
  c.field("img3", &setStartForBT::img3);
  c.field("imgD", &setStartForBT::imgD);
  c.field("imgA", &setStartForBT::imgA);
  c.op("setIMG", &setStartForBT::setIMG);
}

// The level's best run time under the stars (a text made on first use; empty without a run).
void setStartForBT::showBestTime() {
  int n = 0;
  try {
    n = std::stoi(name);
  } catch (const std::exception&) {
    return;
  }
  const auto best = bestRuns::bestFrames(bestRuns::campaignLevelName(n));
  pl::GameObject* label = nullptr;
  for (pl::GameObject* c : gameObject()->children())
    if (c->name() == "textBestTime") label = c;
  if (!label && !best) return;
  if (!label) {
    label = pl::engine().createObject("textBestTime", gameObject());
    auto* rect = label->addComponent<pl::UIRect>();
    rect->size = {150, 26};
    rect->offset = {0, -92};
    auto* text = label->addComponent<pl::UIText>();
    text->fontSize = 20;
    text->color = {1, 0.95, 0.7, 1};
  }
  if (auto* text = label->getComponent<pl::UIText>())
    text->text = best ? bestRuns::formatTime(static_cast<double>(*best) * pl::Time::kHeadlessFrame) : "";
}

void setStartForBT::start() {
  // The star pictures are the gameplay display's, so the grid matches the level-complete panel.
  if (auto* c = canvasControll::instance) {
    imgD = c->imgStartDefault;
    imgA = c->imgStartAfter;
  }
  setIMG();
}

void setStartForBT::setIMG() {
  name = gameObject()->name();
  showBestTime();
  const int s = pl::Prefs::GetInt("save_start" + name, 0);
  pl::UIImage* stars[3] = {img1.get(), img2.get(), img3.get()};
  if (s < 1 || s > 3) {
    for (auto* img : stars)
      if (img) img->sprite = imgD;
    return;
  }
  // s earned stars from the left; the others keep the picture they have.
  for (int k = 0; k < s; ++k)
    if (stars[k]) stars[k]->sprite = imgA;
}
