#pragma once
// Device input for the window: mouse and touch on the on-screen buttons, keyboard and gamepads
// through the same flow-controller handlers (platform/InputMap.h has the mapping), the full-screen
// ad's close button, and focus changes as the app going to the background and back.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flow/canvasControll.h"
#include "flow/gameControll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/InputMap.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace pl::app {

class Renderer;

// Whether the pause panel is up (the display's, or the flow controller's own when there is no
// display controller).
inline bool shown(GameObject* panel) { return panel && panel->activeInHierarchy(); }

inline bool pausePanelShown() {
  GameObject* panel = nullptr;
  if (auto* cc = canvasControll::instance) panel = cc->panelPause.get();
  if (!panel)
    if (auto* gc = gameControll::instance) panel = gc->panelPause.get();
  return shown(panel);
}

// The pause control goes back one step, as the buttons on screen do: it closes the settings or
// the shop panel when one is up (they sit above the pause panel), else, pressed while the pause
// panel is up, its pause call becomes the resume button's.
inline std::vector<std::string> pauseOrResume(std::vector<std::string> ops) {
  std::string instead;
  if (auto* cc = canvasControll::instance; cc && shown(cc->panelSetting.get())) instead = "btCloseSetting";
  else if (cc && shown(cc->panelShop.get())) instead = "closePanelShop";
  else if (pausePanelShown()) instead = "btPlay";
  if (!instead.empty())
    for (auto& op : ops)
      if (op == input::handlersFor(input::Action::Pause).down) op = instead;
  return ops;
}

class Input {
 public:
  ~Input();
  // Window-to-output pixel ratio and the output size (touch positions are normalised).
  void setScale(float sx, float sy, int outW, int outH) {
    sx_ = sx, sy_ = sy, outW_ = outW, outH_ = outH;
  }
  void handle(Engine& engine, Renderer& renderer, const SDL_Event& ev);
  bool background() const { return background_; }
  // Told the name of every flow-controller handler an input calls (keys, pads and on-screen
  // buttons alike), after the call; the replay recorder listens here.
  std::function<void(const std::string& op)> onHandler;
  void rumble();

 private:
  void pointerDown(Engine& engine, Renderer& renderer, long id, float x, float y);
  void pointerUp(Engine& engine, Renderer& renderer, long id, float x, float y);
  void notify(const std::vector<std::string>& ops);
  void notifyButton(const std::string& op, const std::string& className);
  void press(Engine& engine, input::Action a);
  void release(Engine& engine, input::Action a);
  void toBackground(Engine& engine);
  void toForeground(Engine& engine);

  input::HeldState held_;
  input::PointerRouter pointers_;
  std::map<int, SDL_GameController*> pads_;  // by joystick instance id
  int stick_ = 0;                            // -1 left, 0 centre, 1 right
  bool background_ = false;
  float sx_ = 1, sy_ = 1;
  int outW_ = 1280, outH_ = 720;
};

}  // namespace pl::app
