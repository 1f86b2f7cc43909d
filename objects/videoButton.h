#pragma once
// What the level's video buttons (energy, free bullets) share: the badge rule and the press.
#include <string>

#include "ads/ads.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace videoButton {
void showBadge(const pl::Ref<pl::GameObject>& imgAds);
// No video loaded: the error text and a request for `position`. Else, the first time only
// (`touched`): purpose `kind`, banner hidden, the video shown, the button hidden.
void press(pl::GameObject* button, bool& touched, bool ads::*kind, const std::string& action,
           const std::string& position, const std::string& rewardType);
}  // namespace videoButton
