/*
 * Decides what a contact between the player and an enemy does, from a table instead of a branch
 * per enemy. For each contact apply finds a row by tag and body, packs both objects, the enemy's
 * component and the height difference into a Meet, and hands that to the row's functions. The
 * effects change the player directly and reach sound and camera through instances that may be
 * null, in which case they do nothing.
 */
#include "player/StompRules.h"

#include "enemies/enemy.h"
#include "flow/gameControll.h"
#include "platform/core/GameObject.h"
#include "player/cameraFollow.h"
#include "player/player.h"

namespace stompRules {

int Meet::counT() const { return kind ? kind->getCounT() : 0; }
int Meet::countT() const { return kind ? kind->getCountT() : 0; }
bool Meet::dead() const { return kind && kind->isDead(); }
void Meet::die() const {
  if (kind) kind->die();
}
void Meet::de() const {
  if (kind) kind->de();
}

void bounce(const Meet& m, float k) {
  m.p.countJump = 0;
  if (m.p.rb) m.p.rb->setVelocity({0, m.p.jumpForce - k});
}

void sound(const Meet&) {
  if (auto* gc = gameControll::instance) gc->playSoundHit();
}

void kill(const Meet& m) { m.die(); }

void shake(const Meet&) {
  if (auto* cam = cameraFollow::instance) cam->ShakeIt();
}

void hurt(const Meet& m) { m.p.playerDie(); }

// The row is returned by value so that buildTable can replace single fields before storing it. `k`
// is captured by copy because the lambda outlives this call; k = 3 gives an upward speed of
// jumpForce - 3.
Row standard(const std::string& tag, Body body, float threshold, float k) {
  Row r;
  r.tag = tag;
  r.body = body;
  r.threshold = threshold;
  r.onStomp = [k](const Meet& m) {
    bounce(m, k);
    sound(m);
    kill(m);
    shake(m);
  };
  r.otherwise = hurt;
  return r;
}

namespace {

std::vector<Row> buildTable() {
  std::vector<Row> t;
  const Body S = Body::Solid, T = Body::Trigger;

  // ---- solid bodies
  {
    Row r = standard("radish", S, 0.32f, 2);
    r.when = [](const Meet& m) { return !m.dead() && m.counT() >= 1; };
    t.push_back(r);
  }
  {
    Row r = standard("angrypig", S, 0.30f, 2);
    r.onStomp = [](const Meet& m) {
      bounce(m, 2);
      // The bounce has already happened, so counts 0 and 1 end here and a count of 2 goes on to
      // the kill.
      if (m.counT() < 2) return;  // an unangered pig only bounces the player
      sound(m);
      kill(m);
      shake(m);
    };
    t.push_back(r);
  }
  {
    Row r = standard("rock", S, 0.28f, 2);
    r.onStomp = [](const Meet& m) {
      // de() has to come ahead of kill(), so that the split runs before die() is called on the
      // rock.
      m.de();
      bounce(m, 2);
      sound(m);
      kill(m);
      shake(m);
    };
    t.push_back(r);
  }
  t.push_back(standard("slime", S, 0.28f, 3));
  t.push_back(standard("duck", S, 0.32f, 3));
  t.push_back(standard("bunny", S, 0.32f, 3));
  {
    Row r = standard("turtle", S, 0.30f, 3);
    // With countT 1 or 3 a hit from above is a stomp. With 0 or 2 a live turtle hurts the player
    // even from above, because apply then falls through to `otherwise`.
    r.stompOnlyIf = [](const Meet& m) { return m.countT() % 2 != 0 || m.dead(); };
    t.push_back(r);
  }
  t.push_back(standard("chameleon", S, 0.32f, 3));
  t.push_back(standard("mushroom", S, 0.32f, 3));
  t.push_back(standard("trunk", S, 0.28f, 3));
  t.push_back(standard("plant", S, 0.28f, 3));
  {
    Row r;
    r.tag = "dan";
    r.body = S;
    // Without a threshold each touch that passes `when` ends in hurt. An immortal player is turned
    // away by `when`, so apply returns false with no sound and no kill.
    r.immortalRule = false;
    r.when = [](const Meet& m) { return !m.p.isImmortal; };
    r.otherwise = hurt;
    t.push_back(r);
  }
  t.push_back(standard("gaw", S, 0.35f, 3));
  t.push_back(standard("rino", S, 0.37f, 3));
  t.push_back(standard("chicken", S, 0.40f, 3));

  // ---- trigger bodies
  {
    Row r = standard("ghost", T, 0.32f, 3);
    r.when = [](const Meet& m) { return !m.dead(); };
    t.push_back(r);
  }
  {
    Row r;
    r.tag = "snail";
    r.body = T;
    r.threshold = 0.32f;
    r.onStomp = [](const Meet& m) {
      // Counts up to 2 only bounce. From 3 on the snail dies, the player gets the full jumpForce,
      // and no hit sound is played.
      const int n = m.countT();
      if (n <= 2) {
        bounce(m, 2);  // a snail still in or just out of its shell is not killed
        return;
      }
      m.p.countJump = 0;
      if (m.p.rb) m.p.rb->setVelocity({0, m.p.jumpForce});
      kill(m);
      shake(m);
    };
    r.otherwise = [](const Meet& m) {
      if (m.countT() != 2) hurt(m);  // a resting shell is harmless from the side
    };
    t.push_back(r);
  }
  {
    Row r;
    r.tag = "radish";
    r.body = T;
    r.threshold = 0.32f;
    r.when = [](const Meet& m) { return !m.dead() && m.counT() <= 1; };
    r.onStomp = [](const Meet& m) {
      m.p.countJump = 0;
      // The push leads away from the radish: player at x 3 and radish at x 2 gives +1.5, while
      // equal x gives -1.5.
      const bool rightOf = m.p.gameObject()->position().x > m.enemy->position().x;
      if (m.p.rb) m.p.rb->setVelocity({rightOf ? 1.5f : -1.5f, m.p.jumpForce - 2});
    };
    r.otherwise = hurt;
    t.push_back(r);
  }
  {
    Row r = standard("bat", T, 0.40f, 2);
    r.when = [](const Meet& m) { return !m.dead(); };
    t.push_back(r);
  }
  {
    Row r = standard("skull", T, 0.30f, 3);
    // The parity is the reverse of the turtle's: an even countT can be stomped, an odd one hurts
    // from above too.
    r.stompOnlyIf = [](const Meet& m) { return m.countT() % 2 == 0; };
    t.push_back(r);
  }
  {
    Row r = standard("bee", T, 0.32f, 3);
    r.when = [](const Meet& m) { return !m.dead(); };
    t.push_back(r);
  }
  {
    Row r = standard("blueBird", T, 0.32f, 3);
    r.when = [](const Meet& m) { return !m.dead(); };
    t.push_back(r);
  }
  return t;
}

}  // namespace

const std::vector<Row>& table() {
  static const std::vector<Row> t = buildTable();
  return t;
}

// The first match is final: if its `when` refuses, apply does not look for a later row with the
// same tag and body. The pointer is into `rows`, so it lasts only as long as that vector is
// unchanged.
const Row* find(const std::vector<Row>& rows, const std::string& tag, Body body) {
  for (const Row& r : rows)
    if (r.body == body && r.tag == tag) return &r;
  return nullptr;
}

::enemy* enemyComponent(pl::GameObject* enemy) { return enemy ? enemy->getComponent<::enemy>() : nullptr; }

bool apply(player& p, pl::GameObject* enemy, Body body, const std::vector<Row>& rows, const pl::GameObject* from) {
  if (!enemy) return false;
  const Row* row = find(rows, enemy->tag(), body);
  if (!row) return false;
  const pl::GameObject* origin = from ? from : p.gameObject();
  Meet m{p, enemy, enemyComponent(enemy), origin->position().y - enemy->position().y};
  if (row->when && !row->when(m)) return false;
  // Checked after `when` but before the height, so an immortal player kills from the side as well,
  // without a bounce or a shake.
  if (row->immortalRule && p.isImmortal) {
    sound(m);
    kill(m);
    return true;
  }
  // For the duck (0.32), player y 1.5 and enemy y 1.1 give dy 0.4, a stomp; enemy y 1.3 gives 0.2
  // and runs `otherwise`. The threshold is tested for presence before it is read.
  const bool stomp = row->threshold && m.dy >= *row->threshold && (!row->stompOnlyIf || row->stompOnlyIf(m));
  if (stomp) {
    if (row->onStomp) row->onStomp(m);
  } else if (row->otherwise) {
    row->otherwise(m);
  }
  return true;
}

}  // namespace stompRules
