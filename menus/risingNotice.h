#pragma once
// The prize notice of the spin and daily popups: shown at its resting height, it rises 2 units
// over 2 s, then hides and drops back. A notice still rising is replaced by the new one, from the
// same resting height.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/media/Tween.h"

inline void showRisingNotice(const pl::Ref<pl::GameObject>& notice, float restY) {
  if (!notice) return;
  pl::GameObject* note = notice.get();
  pl::tween::kill(note);
  pl::Vec3 p = note->localPosition();
  p.y = restY;
  note->setLocalPosition(p);
  note->setActive(true);
  pl::Ref<pl::GameObject> ref = notice;
  pl::tween::moveLocalY(note, restY + 2, 2).onComplete([ref, restY] {
    if (!ref) return;
    ref->setActive(false);
    pl::tween::moveLocalY(ref.get(), restY, 0.01f);
  });
}
