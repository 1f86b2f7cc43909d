#pragma once
// A piece of debris from a broken crate or brick: it removes itself after `time` seconds.
#include "platform/core/Behaviour.h"

class childOfBox : public pl::Behaviour {
  PL_CLASS(childOfBox)
 public:
  float time = 4;
  void start() override;
};
