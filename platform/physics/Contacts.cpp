// Contact bookkeeping: Box2D contacts gathered into collider pairs, turned into begin/end
// events after the step and delivered to the behaviours of each side.
#include "platform/physics/PhysicsWorld.h"

namespace pl {

// Compares what each collider pair's record says now with what was last delivered, and queues the
// events that make up the difference. flush drains the dirty keys in rounds and hands each event
// to deliver, once per side, side a first. A held collider keeps an already begun pair alive
// without contacts until flush(true) drops the holds. sweepPairsOf and colliderTouching work on
// the same records.
void Physics2D::Impl::setHeld(Collider& c) {
  if (c.held_) return;
  c.held_ = true;
  held.push_back(&c);
}

void Physics2D::Impl::eraseHeld(Collider& c) {
  if (!c.held_) return;
  c.held_ = false;
  held.erase(std::remove(held.begin(), held.end(), &c), held.end());
}

// Turns the pairs that changed into begin and end events and delivers them. Handlers may change
// more pairs (deactivating, toggling triggers); those are handled in further rounds.
void Physics2D::Impl::flush(bool afterStep) {
  // A handler may end up back in here; the nested call returns and its dirty pairs wait for the
  // outer loop's next round.
  if (flushing) return;
  flushing = true;
  if (afterStep) {
    for (Collider* c : held) c->held_ = false;
    held.clear();
    // Pairs that survived only through a hold are judged again now that the holds are gone: still
    // at count 0, they end.
    for (const PairKey& k : recheck) {
      auto it = pairs.find(k);
      if (it != pairs.end()) markDirty(it->second, k);
    }
    recheck.clear();
  }
  int round = 0;
  for (; round < kMaxFlushRounds && !dirty.empty(); ++round) {
    work.swap(dirty);
    dirty.clear();
    events.clear();
    for (const PairKey& k : work) {
      auto it = pairs.find(k);
      if (it == pairs.end()) continue;
      Pair& p = it->second;
      p.dirty = false;
      const bool removed = !p.a->registered_ || !p.b->registered_;
      const bool heldNow = !removed && (p.a->held_ || p.b->held_);
      const bool touchingNow = !removed && (p.count > 0 || heldNow);
      const bool trig = p.a->appliedTrigger_ || p.b->appliedTrigger_;
      // Example: a rebuild drops count from 1 to 0 while held, so no end is queued. If the step
      // restores count to 1, the handlers notice nothing.
      if (p.count == 0 && heldNow && p.delivered) recheck.push_back(k);
      // A trigger flip during contact passes both this test and the next, queuing an end of the
      // old kind, then a begin of the new.
      if (p.delivered && (!touchingNow || (p.count > 0 && trig != p.trigger))) {
        events.push_back({k, false, p.trigger, p.gotA, p.gotB, p.normal, p.point});
        p.delivered = false;
      }
      if (!p.delivered && touchingNow && p.count > 0) {
        p.delivered = true;
        p.trigger = trig;
        p.gotA = p.gotB = false;
        events.push_back({k, true, trig, false, false, p.normal, p.point});
      }
      // An undelivered record stays while contacts remain, so that their later removal still finds
      // its count.
      if (!p.delivered && p.count == 0) {
        --p.a->pairRecords_;
        --p.b->pairRecords_;
        pairs.erase(it);
      }
    }
    for (size_t i = 0; i < events.size(); ++i) {
      const Event e = events[i];
      deliver(e, true);
      deliver(e, false);
    }
  }
  if (round == kMaxFlushRounds && !dirty.empty())
    log::error("physics: contact handlers kept changing contacts; the rest is delivered later");
  flushing = false;
}

void Physics2D::Impl::deliver(const Event& e, bool sideA) {
  Collider* self = sideA ? e.key.a : e.key.b;
  Collider* other = sideA ? e.key.b : e.key.a;
  GameObject* go = self->gameObject();
  GameObject* otherGo = other->gameObject();
  if (!go || !otherGo || go->destroyed() || self->engineState().destroyed) return;
  if (e.begin && otherGo->destroyed()) return;
  // A side whose collider left the world (deactivated) still hears the end of a begin it had.
  const bool leftWorld = !self->registered_;
  if (!e.begin && leftWorld && !(sideA ? e.gotA : e.gotB)) return;
  const Contact ct{otherGo, other, self, sideA ? e.normal : -e.normal, e.point};
  // Handlers may add components, so the loop runs over a snapshot; the newcomers miss this event.
  const size_t first = recipients.size();
  for (const auto& up : go->components()) recipients.push_back(up.get());
  const size_t last = recipients.size();
  bool reached = false;
  for (size_t i = first; i < last; ++i) {
    Behaviour* b = recipients[i];
    if (go->destroyed()) break;
    if (b->engineState().destroyed) continue;
    const bool ok = b->isActiveAndEnabled() || (!e.begin && leftWorld && b->enabled() && b->engineState().awoken);
    if (!ok) continue;
    reached = true;
    if (e.trigger) {
      if (e.begin) b->onTriggerBegin(ct);
      else b->onTriggerEnd(ct);
    } else {
      if (e.begin) b->onContactBegin(ct);
      else b->onContactEnd(ct);
    }
  }
  recipients.resize(first);
  if (e.begin && reached) {
    // Looked up afresh because a handler may have caused the record to be erased. The flag later
    // lets this side hear the end after leaving the world.
    auto it = pairs.find(e.key);
    if (it != pairs.end()) (sideA ? it->second.gotA : it->second.gotB) = true;
  }
}

// Last resort before a collider's memory goes: forget its pairs without events.
void Physics2D::Impl::sweepPairsOf(Collider& c) {
  if (c.pairRecords_ <= 0) return;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.a == &c || it->second.b == &c) {
      // touching counts only pairs with contacts; a record at count 0 has already left it.
      if (it->second.count > 0) --touching;
      --it->second.a->pairRecords_;
      --it->second.b->pairRecords_;
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  auto gone = [&](const PairKey& k) { return k.a == &c || k.b == &c; };
  dirty.erase(std::remove_if(dirty.begin(), dirty.end(), gone), dirty.end());
  recheck.erase(std::remove_if(recheck.begin(), recheck.end(), gone), recheck.end());
}

bool Physics2D::colliderTouching(const Collider& a, const Collider& b) const {
  auto it = impl_->pairs.find(Impl::makeKey(const_cast<Collider*>(&a), const_cast<Collider*>(&b)));
  // A pair kept alive only by a hold reads as not touching here, though its end has not been sent.
  return it != impl_->pairs.end() && it->second.count > 0;
}

}  // namespace pl
