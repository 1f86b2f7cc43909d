#include "menus/setStartForBT.h"

#include "flow/canvasControll.h"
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
