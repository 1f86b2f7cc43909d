#pragma once
// The princess's gift panel `panelPrincess` (in the gameplay scene's Canvas/panelPrincess_).
// When it first becomes active it reads the saved "princess_gift_list" and keeps the gifts the
// list names ("heart", "diamond", "immportal", "coin"), leaving out the extra life while the
// player already has 4 lives. selectRewad() then runs a roulette in real time (the game is
// paused meanwhile): the marker `focus` steps under the gifts every 0.3 s and stops after a
// random 4 to 11 steps on gift (steps mod gifts), which is paid: a life, a gem worth 100 coins,
// fire invulnerability or 50 coins. A caption rises for 2 s, then the close button shows.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/media/UI.h"

class panelPrincess : public pl::Registered<panelPrincess> {
  PL_CLASS(panelPrincess)
 public:
  pl::Ref<pl::GameObject> head, diamond, impotal, coin;  // the gift icons
  pl::Ref<pl::GameObject> focus;                         // the roulette marker
  std::vector<pl::Ref<pl::GameObject>> l;                // gifts on offer
  std::string listGift;
  std::string h1 = "heart", d1 = "diamond", i1 = "immportal", c1 = "coin";
  int countT = 0;   // roulette steps taken
  int phu = 0;      // the next gift to highlight
  int phu1 = 0;     // the step the roulette stops at
  bool h = false, d = false, i = false, c = false;  // which gift is highlighted
  pl::Ref<pl::GameObject> btClose;
  pl::Ref<pl::GameObject> imgTextP;
  pl::Ref<pl::UIText> textRewardedP;
  float vtStart = 0;  // the caption's resting y

  void awake() override;
  void selectRewad();
  pl::Routine waitSelect();
  pl::Routine waitNext();
  // Pays gift `gift` (one of the four icons) and returns its caption.
  std::string pay(pl::GameObject* gift);
  // The gift a roulette stopping at step `stopStep` pays (null when none is on offer).
  pl::GameObject* giftAt(int stopStep) const;

 private:
  void highlight(int index);
  void showCaption(const std::string& text);
};
