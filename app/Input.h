#pragma once
// Device input for the window: mouse and touch on the on-screen buttons, keyboard and gamepads
// through the key router (flow/KeyRouter.h: the bindings in play, the focus over menus), the full-screen
// ad's close button, and focus changes as the app going to the background and back.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/InputMap.h"
#include "flow/KeyRouter.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace pl::app {

class Renderer;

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
  void route(const input::KeyRouter::Result& r);
  void pad(Engine& engine, const char* button, bool down);
  void stick(Engine& engine, int& state, int value, const char* negative, const char* positive);
  void toBackground(Engine& engine);
  void toForeground(Engine& engine);

  input::PointerRouter pointers_;
  std::map<int, SDL_GameController*> pads_;  // by joystick instance id
  int stickX_ = 0, stickY_ = 0;              // the left stick: -1, 0 (centre) or 1 on each axis
  bool background_ = false;
  float sx_ = 1, sy_ = 1;
  int outW_ = 1280, outH_ = 720;
};

}  // namespace pl::app
