/*
 * Lets a protected player stomp enemies, using a table separate from the one for normal contacts.
 * An overlap goes to react, which needs a player and a game controller with hearts left, measures
 * the height difference and scans the rows in order. Tags may repeat here, with conditions telling
 * the rows apart. The effects are largely borrowed from stompRules, so a change there shows here
 * too.
 */
#include "player/afterDie.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "flow/gameControll.h"
#include "platform/core/GameObject.h"
#include "player/StompRules.h"
#include "player/player.h"

PL_REGISTER(afterDie) { c.field("pl", &afterDie::pl); }

namespace {

using stompRules::Body;
using stompRules::Meet;
using stompRules::Row;

// A stomp under protection: bounce (0, jumpForce) with the hit sound, kill, shake.
void stompKill(const Meet& m) {
  stompRules::bounce(m, 0);
  stompRules::sound(m);
  stompRules::kill(m);
  stompRules::shake(m);
}
void plainBounce(const Meet& m) { stompRules::bounce(m, 0); }

// An empty `when` accepts any state of the enemy. The threshold is always set, since react ignores
// a row without one.
Row row(const std::string& tag, float threshold, std::function<void(const Meet&)> onStomp,
        std::function<bool(const Meet&)> when = {}) {
  Row r;
  r.tag = tag;
  r.body = Body::Trigger;
  r.immortalRule = false;  // protection stomps the same with or without fire
  r.when = std::move(when);
  r.threshold = threshold;
  r.onStomp = std::move(onStomp);
  return r;  // no `otherwise`: protection never hurts
}

// dy >= minus infinity holds at any height, so rows using this also answer touches from the side
// or from below.
constexpr float kAnyHeight = -std::numeric_limits<float>::infinity();

bool notDead(const Meet& m) { return !m.dead(); }

// The first row whose tag and condition match decides; below its threshold nothing happens.
std::vector<Row> buildTable() {
  std::vector<Row> t;
  // A live radish with a count of 1 or more is killed, one with 0 takes the next row, and a dead
  // one matches neither.
  t.push_back(row("radish", 0.32f, stompKill, [](const Meet& m) { return notDead(m) && m.counT() >= 1; }));
  t.push_back(row(
      "radish", 0.32f,
      [](const Meet& m) {
        // Pushed off the calm radish, away from it.
        m.p.countJump = 0;
        // The side is judged from the protection trigger if the player has one, otherwise from the
        // player's own object.
        const pl::GameObject* trigger = m.p.afterDie ? m.p.afterDie.get() : m.p.gameObject();
        const bool rightOf = trigger->position().x > m.enemy->position().x;
        if (m.p.rb) m.p.rb->setVelocity({rightOf ? 1.5f : -1.5f, m.p.jumpForce});
      },
      [](const Meet& m) { return notDead(m) && m.counT() == 0; }));
  // The pig can be killed from a count of 1 here, whereas the normal table asks for 2.
  t.push_back(row("angrypig", 0.25f, plainBounce, [](const Meet& m) { return m.counT() < 1; }));
  t.push_back(row("angrypig", 0.25f, stompKill, [](const Meet& m) { return m.counT() >= 1; }));
  for (const char* tag : {"rock", "slime", "trunk", "plant"}) t.push_back(row(tag, 0.28f, stompKill));
  for (const char* tag : {"duck", "bunny", "chameleon", "mushroom"}) t.push_back(row(tag, 0.32f, stompKill));
  t.push_back(row("turtle", kAnyHeight, stompKill));
  t.push_back(row("gaw", 0.35f, stompKill));
  t.push_back(row("rino", 0.37f, stompKill));
  t.push_back(row("chicken", 0.40f, stompKill));
  t.push_back(row("ghost", 0.32f, stompKill, notDead));
  // Kills from countT 3 on with the full jumpForce and no hit sound; the row after it bounces for
  // 0 to 2.
  t.push_back(row(
      "snail", 0.32f,
      [](const Meet& m) {
        m.p.countJump = 0;
        if (m.p.rb) m.p.rb->setVelocity({0, m.p.jumpForce});
        stompRules::kill(m);
        stompRules::shake(m);
      },
      [](const Meet& m) { return m.countT() > 2; }));
  t.push_back(row("snail", 0.32f, plainBounce, [](const Meet& m) { return m.countT() <= 2; }));
  t.push_back(row(
      "bat", 0.40f,
      [](const Meet& m) {
        stompRules::bounce(m, 0);
        stompRules::sound(m);
        stompRules::shake(m);
        stompRules::kill(m);
      },
      notDead));
  // An even countT needs a height of 0.30 and kills; an odd one bounces the player at any height
  // and leaves the skull alive.
  t.push_back(row("skull", 0.30f, stompKill, [](const Meet& m) { return m.countT() % 2 == 0; }));
  t.push_back(row("skull", kAnyHeight, plainBounce, [](const Meet& m) { return m.countT() % 2 != 0; }));
  t.push_back(row("bee", 0.32f, stompKill, notDead));
  t.push_back(row("blueBird", 0.32f, stompKill, notDead));
  return t;
}

const std::vector<Row>& table() {
  static const std::vector<Row> t = buildTable();
  return t;
}

// The blue bird's height is measured from the trigger itself, every other from playerF.
bool measuredFromTrigger(const std::string& tag) { return tag == "blueBird"; }

}  // namespace

void afterDie::onTriggerBegin(const pl::Contact& c) {
  if (c.other) react(c.other);
}

void afterDie::react(pl::GameObject* enemy) {
  // `pl` alone is the member. In pl::GameObject it still means the namespace, because a name
  // before :: is looked up only among namespaces and types.
  player* p = pl.get();
  if (!p || !enemy) return;
  gameControll* gc = gameControll::instance;
  if (!gc || gc->countHeart <= 0) return;

  const pl::GameObject* from = measuredFromTrigger(enemy->tag()) ? gameObject()
                               : p->playerF                      ? p->playerF.get()
                                                                 : p->gameObject();
  ::enemy* kind = stompRules::enemyComponent(enemy);
  const Meet m{*p, enemy, kind, from->position().y - enemy->position().y};
  for (const Row& r : table()) {
    // A failed condition moves on to the next row with that tag: a snail with countT 1 skips the
    // kill row and reaches the bounce row.
    if (r.tag != enemy->tag() || (r.when && !r.when(m))) continue;
    if (r.threshold && m.dy >= *r.threshold && r.onStomp) r.onStomp(m);
    // Stops even when the stomp did not happen. The conditions read the enemy's counts live, so
    // going on after an effect that changed a count could let a second row fire.
    return;
  }
}
