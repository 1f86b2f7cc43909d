/*
 * Keeps two kinds of state apart: setState and getState go to the animator's integer parameter,
 * while the play operations record a look's name in the string state and show it. awake looks up
 * the animator and the skeleton only where none was set before.
 */
#include "enemies/ridingPlatform.h"

#include "platform/core/GameObject.h"

PL_REGISTER_ABSTRACT(ridingPlatform) {
  c.field("anim", &ridingPlatform::anim);
  c.field("skeleton", &ridingPlatform::skeleton);
  c.field("idle", &ridingPlatform::idle);
  c.field("on", &ridingPlatform::on);
  c.field("on1", &ridingPlatform::on1);
  c.field("state", &ridingPlatform::state);
  c.op("playerIdle", &ridingPlatform::playerIdle);
  c.op("playerOn", &ridingPlatform::playerOn);
  c.op("playerOn1", &ridingPlatform::playerOn1);
}

void ridingPlatform::awake() {
  pl::GameObject* go = gameObject();
  if (!anim) anim.reset(go->getComponent<pl::Animator>());
  if (!skeleton) skeleton.reset(go->getComponentInChildren<pl::Skeleton>(true));
}

void ridingPlatform::setState(int value) {
  if (anim) anim->setInteger(stateParam_, value);
}

// The 0 given without an animator is also a real state value, so callers cannot tell the two
// apart.
int ridingPlatform::getState() const { return anim ? anim->getInteger(stateParam_) : 0; }

void ridingPlatform::setAnimetionState(const std::string& name) {
  if (!skeleton) return;
  const bool isOn1 = name == "on1";
  const std::string& asset = name == "on" ? on : isOn1 ? on1 : idle;
  // An empty asset name leaves the running animation as it is; a name other than on and on1 means
  // idle.
  if (asset.empty()) return;
  skeleton->setAnimation(0, asset, true)->timeScale = isOn1 ? 1.0f : 1.6f;
}

void ridingPlatform::playerIdle() { setAnimetionState(state = "idle"); }
void ridingPlatform::playerOn() { setAnimetionState(state = "on"); }
void ridingPlatform::playerOn1() { setAnimetionState(state = "on1"); }
