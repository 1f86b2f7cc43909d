/*
 * Turns SDL events into game input, with handle as the entry point. Keys, pad buttons and the left
 * stick go through the shared key router, mouse and fingers through pointers_, and losing or
 * regaining the window or app becomes a pause or resume. Handlers those steps run are reported to
 * onHandler when it is set. While an ad shows, key, pad button and pointer presses are kept from
 * the game, but their releases still go through so nothing stays held.
 */
#include "app/Input.h"

#include <SDL.h>

#include <cstdlib>

#include "app/Renderer.h"
#include "flow/touchControls.h"
#include "platform/media/UINav.h"
#include "platform/sdk/Ads.h"
#include "platform/core/Log.h"

namespace pl::app {

// Pads unplugged earlier have already left the map, so none is closed twice. Must run before SDL
// shuts down.
Input::~Input() {
  for (auto& [id, p] : pads_)
    if (p) SDL_GameControllerClose(p);
}

// Strengths are out of 0xFFFF, about 37% on the low-frequency motor and 62% on the high one, for
// 250 ms. The result is ignored, so a pad without rumble is passed over.
void Input::rumble() {
  for (auto& [id, p] : pads_)
    if (p) SDL_GameControllerRumble(p, 0x6000, 0xA000, 250);
}

void Input::notify(const std::vector<std::string>& ops) {
  if (onHandler)
    for (const auto& op : ops) onHandler(op);
}

// Reports only non-empty operations of the controller class; handlers of other classes' buttons
// are left out.
void Input::notifyButton(const std::string& op, const std::string& className) {
  if (onHandler && !op.empty() && className == input::kControllerClass) onHandler(op);
}

void Input::route(const input::KeyRouter::Result& r) {
  notify(r.ops);
  if (r.clicked) notifyButton(r.clicked->onClick.op, r.clicked->onClick.className);
}

void Input::pad(Engine& engine, const char* button, bool down) {
  route(input::keyRouter().pad(engine, button, down));
}

// The left stick past its dead zone, with a little hysteresis so a resting stick does not chatter.
void Input::stick(Engine& engine, int& state, int value, const char* negative, const char* positive) {
  // From rest, 17000 gives 1, falling to 10000 keeps 1, and 7000 gives 0; rising from rest to
  // 10000 stays 0.
  int dir = state;
  if (value < -16000) dir = -1;
  else if (value > 16000) dir = 1;
  else if (value > -8000 && value < 8000) dir = 0;
  if (dir == state) return;
  // A flick straight from one side to the other releases the old direction first, so both are
  // never held together.
  if (state != 0) pad(engine, state < 0 ? negative : positive, false);
  state = dir;
  if (dir != 0) pad(engine, dir < 0 ? negative : positive, true);
}

void Input::toBackground(Engine& engine) {
  // One minimise can bring several events, such as focus lost and then minimized; only the first
  // one pauses.
  if (background_) return;
  background_ = true;
  notify(input::keyRouter().releaseAll(engine));
  // The held buttons must be listed before releaseAll ends their holds. They are kept as Refs
  // because a release handler may destroy one, and the loop below then skips it.
  std::vector<Ref<UIButton>> buttons;
  for (UIButton* b : pointers_.heldButtons()) buttons.emplace_back(b);
  pointers_.releaseAll();
  for (const auto& b : buttons)
    if (b) notifyButton(b->onUp.op, b->onUp.className);
  // The router has already let go of the stick directions; a stale state here would send a second
  // release when the stick centres.
  stickX_ = stickY_ = 0;
  input::applicationPause(engine, true);
}

void Input::toForeground(Engine& engine) {
  if (!background_) return;
  background_ = false;
  input::applicationPause(engine, false);
}

void Input::pointerDown(Engine& engine, Renderer& renderer, long id, float x, float y) {
  if (renderer.adShowing()) {
    if (renderer.onAdClose(x, y))
      if (LocalAdNetwork* net = ads::localNetwork()) {
        // The reward has to be granted while the ad is still the showing one, so before
        // closeShowing. With 3 seconds left, the ad closes without it.
        const auto st = net->showingState();
        // A rewarded video closed after its time has earned its reward.
        if (st.format == AdFormat::Rewarded && !st.rewardGranted && st.secondsToClose <= 0) net->rewardShowing();
        net->closeShowing();
      }
    // A press during an ad ends here even when it misses the close button.
    return;
  }
  ui::focus().visible = false;  // the focus ring is for keys and pads
  if (UIButton* b = pointers_.down(engine, id, renderer.canvas().toCanvas({x, y})))
    notifyButton(b->onDown.op, b->onDown.className);
}

void Input::pointerUp(Engine& engine, Renderer& renderer, long id, float x, float y) {
  const Vec2 at = renderer.canvas().toCanvas({x, y});
  // Looked up before up() ends the hold, and held by Ref in case a handler destroys the button. A
  // release that began on no button reports nothing.
  UIButton* b = pointers_.heldButton(id);
  const Ref<UIButton> held(b);
  const bool clicked = pointers_.up(engine, id, at);
  if (held) {
    notifyButton(held->onUp.op, held->onUp.className);
    if (clicked) notifyButton(held->onClick.op, held->onClick.className);
  }
}

void Input::handle(Engine& engine, Renderer& renderer, const SDL_Event& ev) {
  // The on-screen controls show after a touch and hide once keys or a pad are used.
  if (ev.type == SDL_FINGERDOWN) touchControls::lastInputTouch = true;
  else if ((ev.type == SDL_KEYDOWN && !ev.key.repeat) || ev.type == SDL_CONTROLLERBUTTONDOWN ||
           (ev.type == SDL_CONTROLLERAXISMOTION && std::abs(ev.caxis.value) > 16000))
    touchControls::lastInputTouch = false;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = ev.type == SDL_KEYDOWN;
      if (down && renderer.adShowing()) break;
      // The key's label on this layout and its position, so the movement cluster stays put.
      route(input::keyRouter().key(engine, SDL_GetKeyName(ev.key.keysym.sym), SDL_GetScancodeName(ev.key.keysym.scancode),
                                   down, ev.key.repeat != 0));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      // SDL also makes mouse events from touches; skipping those keeps a finger from counting
      // twice. The mouse uses pointer id -1.
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
        pointerDown(engine, renderer, -1, ev.button.x * sx_, ev.button.y * sy_);
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
        pointerUp(engine, renderer, -1, ev.button.x * sx_, ev.button.y * sy_);
      break;
    case SDL_FINGERDOWN:
      // Finger positions run from 0 to 1, so 0.5 on an output 1280 wide is pixel 640.
      pointerDown(engine, renderer, long(ev.tfinger.fingerId), ev.tfinger.x * outW_, ev.tfinger.y * outH_);
      break;
    case SDL_FINGERUP:
      pointerUp(engine, renderer, long(ev.tfinger.fingerId), ev.tfinger.x * outW_, ev.tfinger.y * outH_);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* p = SDL_GameControllerOpen(ev.cdevice.which)) {
        // Keyed by instance id because the removal event carries that, while the added event
        // carries a device index.
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p))] = p;
        log::info(std::string("input: gamepad ") + (SDL_GameControllerName(p) ? SDL_GameControllerName(p) : "?"));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(ev.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        // Lets go of everything the router holds, other pads and keys included; the stick state is
        // likewise shared by all pads.
        notify(input::keyRouter().releaseAll(engine));
        stickX_ = stickY_ = 0;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(ev.cbutton.button));
      const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
      if (down && renderer.adShowing()) break;
      pad(engine, name ? name : "", down);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick(engine, stickX_, ev.caxis.value, "stickleft", "stickright");
      // SDL's stick y grows downwards.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick(engine, stickY_, ev.caxis.value, "stickup", "stickdown");
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          toBackground(engine);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          toForeground(engine);
          break;
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      toBackground(engine);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      toForeground(engine);
      break;
    default:
      break;
  }
}

}  // namespace pl::app
