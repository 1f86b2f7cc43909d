#include "flow/JumpCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

namespace levelCheck {

using nlohmann::json;

namespace {

constexpr float kPixelsPerUnit = 100.0f;

json readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return json();
  return json::parse(in, nullptr, false);
}

const json* component(const json& t, const std::string& type) {
  if (!t.is_object() || !t.contains("components") || !t["components"].is_array()) return nullptr;
  for (const json& c : t["components"])
    if (c.is_object() && c.value("type", std::string()) == type) return &c;
  return nullptr;
}

void readNumber(const json* c, const char* field, float& into, const std::string& what,
                std::vector<std::string>& notes) {
  if (c && c->contains(field) && (*c)[field].is_number()) {
    into = (*c)[field].get<float>();
    return;
  }
  notes.push_back(what + " gives no '" + field + "'; the checker uses " + std::to_string(into));
}

void readSize(const json* c, int axis, float scale, float& into, const std::string& what,
              std::vector<std::string>& notes) {
  if (c && c->contains("size") && (*c)["size"].is_array() && (*c)["size"].size() == 2 &&
      (*c)["size"][axis].is_number()) {
    into = (*c)["size"][axis].get<float>() * scale;
    return;
  }
  notes.push_back(what + " gives no collider size; the checker uses " + std::to_string(into));
}

std::string propString(const json& o, const std::string& name) {
  if (o.contains("properties") && o["properties"].is_array())
    for (const json& p : o["properties"])
      if (p.is_object() && p.value("name", std::string()) == name && p.contains("value")) {
        const json& v = p["value"];
        if (v.is_string()) return v.get<std::string>();
        if (v.is_number_integer()) return std::to_string(v.get<long long>());
        if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
        if (v.is_number()) return std::to_string(v.get<double>());
      }
  return std::string();
}

std::optional<float> propNumber(const json& o, const std::string& name) {
  if (o.contains("properties") && o["properties"].is_array())
    for (const json& p : o["properties"])
      if (p.is_object() && p.value("name", std::string()) == name && p.contains("value") && p["value"].is_number())
        return p["value"].get<float>();
  return std::nullopt;
}

std::string classOf(const json& o) {
  std::string cls = o.value("class", std::string());
  return cls.empty() ? o.value("type", std::string()) : cls;
}

// The map as cells: solid ground and walls, moss, and the objects the route cares about.
struct Grid {
  int w = 0, h = 0, tile = 32;
  float originX = 0, originY = 0;
  std::vector<char> solid, moss;
  std::set<std::pair<int, int>> spikes;  // (column, row) of the pit-bottom spikes
  std::map<std::string, std::vector<std::pair<float, float>>> objects;  // class -> (px x, px y)
  std::map<int, float> padSpeed;                                      // column -> launch speed

  bool isSolid(int c, int r) const { return c >= 0 && c < w && r >= 0 && r < h && solid[r * w + c]; }
  bool isMoss(int c, int r) const { return c >= 0 && c < w && r >= 0 && r < h && moss[r * w + c]; }
  float unitsX(float col) const { return (col * tile - originX) / kPixelsPerUnit; }
};

bool tileLayerIs(const json& layer, const std::string& tag, int physicsLayer) {
  const std::string t = propString(layer, "tag"), l = propString(layer, "layer"), trig = propString(layer, "trigger");
  if (tag == "moss") return t == "moss" || (t.empty() && layer.value("name", std::string()) == "moss");
  if (trig == "true") return false;
  if (!l.empty()) return l == std::to_string(physicsLayer);
  return layer.value("name", std::string()) == tag;
}

Grid gridOf(const json& map) {
  Grid g;
  g.w = map.value("width", 0);
  g.h = map.value("height", 0);
  g.tile = std::max(1, map.value("tilewidth", 32));
  if (g.w <= 0 || g.h <= 0 || static_cast<long long>(g.w) * g.h > 50'000'000) return Grid{};
  g.solid.assign(static_cast<size_t>(g.w) * g.h, 0);
  g.moss.assign(static_cast<size_t>(g.w) * g.h, 0);
  if (auto ox = propNumber(map, "originX")) g.originX = *ox;
  g.originY = propNumber(map, "originY").value_or(static_cast<float>(g.h * g.tile));
  if (!map.contains("layers") || !map["layers"].is_array()) return g;
  for (const json& layer : map["layers"]) {
    if (!layer.is_object()) continue;
    if (layer.value("type", std::string()) == "tilelayer" && layer.contains("data") && layer["data"].is_array()) {
      std::vector<char>* into = nullptr;
      if (tileLayerIs(layer, "ground", 16) || tileLayerIs(layer, "walls", 12)) into = &g.solid;
      else if (tileLayerIs(layer, "moss", 0)) into = &g.moss;
      if (!into) continue;
      const json& data = layer["data"];
      const size_t n = std::min(data.size(), into->size());
      for (size_t i = 0; i < n; ++i)
        if (data[i].is_number_integer() && data[i].get<long long>() > 0) (*into)[i] = 1;
    }
    if (layer.contains("objects") && layer["objects"].is_array())
      for (const json& o : layer["objects"]) {
        if (!o.is_object() || !o.contains("x") || !o.contains("y") || !o["x"].is_number() || !o["y"].is_number()) continue;
        const std::string cls = classOf(o);
        const float x = o["x"].get<float>(), y = o["y"].get<float>();
        if (cls == "spikes") g.spikes.insert({static_cast<int>(x / g.tile), static_cast<int>(y / g.tile)});
        else g.objects[cls].push_back({x, y});
        if (cls == "trampomline")
          g.padSpeed[static_cast<int>(x / g.tile)] = propNumber(o, "forces").value_or(-1.0f);
      }
  }
  return g;
}

std::string at(const Grid& g, int col) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "x %.1f", g.unitsX(col + 0.5f));
  return buf;
}
std::string px(float units) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.0f px", std::fabs(units) * kPixelsPerUnit);
  return buf;
}

bool near(const Grid& g, const char* cls, int from, int to) {
  auto it = g.objects.find(cls);
  if (it == g.objects.end()) return false;
  for (const auto& [x, y] : it->second) {
    const int c = static_cast<int>(x / g.tile);
    if (c >= from && c <= to) return true;
  }
  return false;
}

// The first solid row at or below `from` in column c, or -1.
int groundBelow(const Grid& g, int c, int from) {
  for (int r = std::max(0, from); r < g.h; ++r)
    if (g.isSolid(c, r)) return r;
  return -1;
}

// Column c is open to the pit bottom from the surface row s: no ground below, or the first ground
// below carries spikes.
bool pitColumn(const Grid& g, int c, int s) {
  const int f = groundBelow(g, c, s - 1);
  return f < 0 || g.spikes.count({c, f - 1}) || g.spikes.count({c, f});
}

}  // namespace

Movement movementFrom(const std::string& contentDir, float worldGravity, std::vector<std::string>& notes) {
  Movement m;
  namespace fs = std::filesystem;
  const json player = readJson(fs::path(contentDir) / "templates" / "player.json");
  const json pad = readJson(fs::path(contentDir) / "templates" / "trampomline.json");
  const std::string pt = "the player template", tt = "the launch pad template";
  readNumber(component(player, "player"), "moveSpeed", m.runSpeed, pt, notes);
  readNumber(component(player, "player"), "jumpForce", m.jumpSpeed, pt, notes);
  float scale = 1;
  readNumber(component(player, "RigidBody2D"), "gravityScale", scale, pt, notes);
  if (worldGravity > 0) m.gravity = worldGravity * scale;
  readSize(component(player, "CapsuleCollider2D"), 0, 0.5f, m.halfWidth, pt, notes);
  readSize(component(player, "CapsuleCollider2D"), 1, 1.0f, m.height, pt, notes);
  readNumber(component(pad, "trampomline"), "forces", m.padSpeed, tt, notes);
  readSize(component(pad, "BoxCollider2D"), 0, 0.5f, m.padHalfWidth, tt, notes);
  return m;
}

std::vector<std::string> jumpProblems(const json& map, const Movement& m) {
  std::vector<std::string> out;
  if (!map.is_object()) return out;
  const Grid g = gridOf(map);
  if (g.w == 0) return out;
  const float T = g.tile / kPixelsPerUnit, spare = T / 4;

  // Moss patches, each row's runs.
  for (int r = 0; r < g.h; ++r)
    for (int c = 0; c < g.w;) {
      if (!g.isMoss(c, r)) {
        ++c;
        continue;
      }
      int e = c;
      while (g.isMoss(e, r)) ++e;
      if (e - c > 3)
        out.push_back("a moss patch " + std::to_string(e - c) + " tiles long at " + at(g, c) +
                      " stops a runner too long (at most 3)");
      c = e;
    }

  const auto starts = g.objects.find("playerStart");
  const auto doors = g.objects.find("door");
  if (starts == g.objects.end() || doors == g.objects.end()) return out;
  int c = static_cast<int>(starts->second.front().first / g.tile);
  int s = groundBelow(g, c, static_cast<int>((starts->second.front().second - 1) / g.tile));
  int doorCol = 0;
  for (const auto& [x, y] : doors->second) doorCol = std::max(doorCol, static_cast<int>(x / g.tile));
  if (s < 0) {
    out.push_back("the player start stands on no ground");
    return out;
  }

  // The body's head fits at (x, head) of a flight from the take-off edge: heights count up from
  // the take-off surface (the top of row s), x from the right side of column `edge`.
  auto headroom = [&](int edge, int surface) {
    return [&g, &m, T, edge, surface](float x, float head) {
      const float left = (edge + 1) * T + x - m.halfWidth, right = (edge + 1) * T + x + m.halfWidth;
      const int row = surface - 1 - static_cast<int>(std::floor(head / T));
      for (int col = static_cast<int>(std::floor(left / T)); col <= static_cast<int>(std::floor(right / T)); ++col)
        if (g.isSolid(col, row)) return false;
      return true;
    };
  };
  std::map<int, std::vector<int>> singleAt, doubleAt;  // pit width -> take-off columns

  // One required jump from column c (surface row s) over `gap` pit columns to the surface row s2.
  auto judge = [&](int c, int s, int gap, int s2) {
    const float landY = (s - s2) * T;
    // The far edge, from the take-off edge, less the half body in front of the centre: a body
    // whose front is over the landing runs on to it.
    const float farX = gap * T - m.halfWidth;
    const std::string where = at(g, c);
    if (g.isMoss(c, s - 1) || g.isMoss(c - 1, s - 1))
      out.push_back("the jump at " + where + " takes off from moss, which holds a runner until the jump");
    // A launch pad in the run-up throws the player instead.
    for (int pc = c; pc >= c - 2; --pc) {
      auto p = g.padSpeed.find(pc);
      if (p == g.padSpeed.end() || gap == 0) continue;
      const float speed = p->second > 0 ? p->second : m.padSpeed;
      // The pad throws when the body reaches it: its centre half a pad and half a body before the
      // pad's centre, which is that far before the take-off edge.
      const float start = (pc + 0.5f) * T - m.padHalfWidth - m.halfWidth - (c + 1) * T;
      Flight f = fly(m, landY, false, speed - m.padLoss, [](float, float) { return true; });
      const float landX = f.landX < 0 ? -1e9f : f.landX + start;
      if (landX - farX < spare)
        out.push_back("the launch pad at " + at(g, pc) + " lands a running player " +
                      (landX < farX ? px(farX - landX) + " short of" : "only " + px(landX - farX) + " past") +
                      " the far edge of the pit after it (needs " + px(spare) + " to spare)");
      return;
    }
    // A step's own column is solid below its top: only what hangs over the take-off and the
    // step counts as a ceiling there.
    auto stepRoom = [&g, T, c, s, s2](float, float head) {
      const int row = s - 1 - static_cast<int>(std::floor(head / T));
      return row >= s2 || (!g.isSolid(c, row) && !g.isSolid(c + 1, row));
    };
    auto room = [&](float x, float head) { return gap == 0 ? stepRoom(x, head) : headroom(c, s)(x, head); };
    const Flight one = fly(m, landY, false, 0, room);
    // A step is climbed once the feet get over its top; a pit needs the spare on landing.
    auto clears = [&](const Flight& f) { return gap == 0 ? f.apex > landY : f.landX - farX >= spare; };
    const bool singleClears = clears(one);
    if (singleClears) {
      if (gap > 0) singleAt[gap].push_back(c);
      return;
    }
    const std::string what = gap ? "the " + std::to_string(gap) + "-tile pit" : "the " + std::to_string(s - s2) + "-tile step";
    const Flight two = fly(m, landY, true, 0, room);
    if (clears(two) && !(two.cut && gap > 0)) {
      if (gap > 0) doubleAt[gap].push_back(c);
      return;
    }
    auto open = [](float, float) { return true; };
    if (clears(fly(m, landY, false, 0, open)))
      out.push_back(what + " at " + where + " is a single jump, and a ledge over it " +
                    (gap ? "cuts the jump" : "leaves no room to climb it"));
    else if (clears(fly(m, landY, true, 0, open)))
      out.push_back(what + " at " + where + " needs the double jump, and " +
                    (gap ? "a ledge over it cuts the double jump" : "a ledge over it leaves no room to climb it"));
    else
      out.push_back(what + " at " + where + (gap ? " is too wide even for a double jump" : " is out of reach"));
  };

  while (c < doorCol && c + 1 < g.w) {
    const int n = c + 1;
    if (g.isSolid(n, s - 1)) {  // a step up
      int top = s - 1;
      while (top > 0 && g.isSolid(n, top - 1)) --top;
      judge(c, s, 0, top);
      s = top;
      c = n;
      continue;
    }
    if (g.isSolid(n, s)) {  // level ground
      c = n;
      continue;
    }
    if (!pitColumn(g, n, s)) {  // a drop to lower ground
      s = groundBelow(g, n, s);
      c = n;
      continue;
    }
    int land = n;
    while (land < g.w && pitColumn(g, land, s - 1)) ++land;
    if (land >= g.w) break;
    // The landing: the highest ground at most two tiles up with room over it.
    int s2 = groundBelow(g, land, s - 2);
    while (s2 > 0 && g.isSolid(land, s2 - 1)) --s2;
    const int gap = land - n;
    const bool helped = near(g, "grey", n - 1, land) || near(g, "brown", n - 1, land) || near(g, "fan", n - 1, land) ||
                        near(g, "coulds", n - 1, land) || near(g, "arrow", n - 2, land) ||
                        near(g, "blueFan", n - 10, n - 1);
    if (!helped) judge(c, s, gap, s2);
    s = s2;
    c = land;
  }

  // A double-jump pit must not look like a single-jump one.
  for (const auto& [width, cols] : doubleAt)
    if (singleAt.count(width))
      out.push_back("the " + std::to_string(width) + "-tile pit at " + at(g, cols.front()) +
                    " needs the double jump, but the " + std::to_string(width) + "-tile pit at " +
                    at(g, singleAt[width].front()) + " is a single jump: the same width for both");
  return out;
}

CacheShapes cacheShapesFrom(const std::string& contentDir, std::vector<std::string>& notes) {
  CacheShapes out;
  for (const char* cls : {"fruit", "addHeart", "box1", "newBox"}) {
    const json t = readJson(std::filesystem::path(contentDir) / "templates" / (std::string(cls) + ".json"));
    CacheShape& s = out[cls];
    if (const json* c = component(t, "CircleCollider2D"); c && c->contains("radius") && (*c)["radius"].is_number()) {
      const float r = (*c)["radius"].get<float>();
      s = CacheShape{r, r, -r};
    } else if (const json* b = component(t, "BoxCollider2D");
               b && b->contains("size") && (*b)["size"].is_array() && (*b)["size"].size() == 2 &&
               (*b)["size"][0].is_number() && (*b)["size"][1].is_number()) {
      float oy = 0;
      if (b->contains("offset") && (*b)["offset"].is_array() && (*b)["offset"].size() == 2 && (*b)["offset"][1].is_number())
        oy = (*b)["offset"][1].get<float>();
      const float hw = (*b)["size"][0].get<float>() / 2, hh = (*b)["size"][1].get<float>() / 2;
      s = CacheShape{hw, oy + hh, oy - hh};
    } else {
      notes.push_back(std::string("the ") + cls + " template gives no collider; the cache check uses a box of " +
                      std::to_string(s.halfWidth * 2));
    }
  }
  return out;
}

std::vector<std::string> cacheProblems(const json& map, const Movement& m, const CacheShapes& shapes) {
  std::vector<std::string> out;
  if (!map.is_object()) return out;
  const Grid g = gridOf(map);
  if (g.w == 0 || !map.contains("layers") || !map["layers"].is_array()) return out;
  const float T = g.tile / kPixelsPerUnit, spare = T / 4;

  // Whether the box [x0, x1] x [y0, y1] (units: x from the map's left, y up from the top of row r)
  // meets solid ground.
  auto solidIn = [&g, T](int r, float x0, float x1, float y0, float y1) {
    constexpr float eps = 1e-4f;
    const int c0 = static_cast<int>(std::floor(x0 / T)), c1 = static_cast<int>(std::floor((x1 - eps) / T));
    const int r0 = r - 1 - static_cast<int>(std::floor((y1 - eps) / T)), r1 = r - 1 - static_cast<int>(std::floor(y0 / T));
    for (int rr = r0; rr <= r1; ++rr)
      for (int cc = c0; cc <= c1; ++cc)
        if (g.isSolid(cc, rr)) return true;
    return false;
  };

  // Whether a player standing on the top of cell (c, r) gets the body into the box
  // [x ± half] x [lo, hi] (heights from that top) by a double jump (second press at the top of
  // the first): from the end of the top nearest the box, steering toward it at the run speed from
  // the take-off or only from the second press. The head stops at a ceiling; a wall stops the drift.
  auto reaches = [&](int c, int r, float x, float half, float lo, float hi) {
    const float from = std::clamp(x, c * T + m.halfWidth, (c + 1) * T - m.halfWidth);
    for (bool driftFirst : {true, false}) {
      float bx = from, y = 0, vy = m.jumpSpeed;
      bool second = false;
      for (int i = 0; i < 1000; ++i) {
        if (std::min(y + m.height, hi) - std::max(y, lo) >= spare &&
            std::fabs(x - bx) <= m.halfWidth + half - spare)
          return true;
        vy -= m.gravity * m.step;
        if (!second && vy <= 0) {
          vy = m.jumpSpeed;
          second = true;
        }
        if (driftFirst || second) {
          const float nx = bx + std::clamp(x - bx, -m.runSpeed * m.step, m.runSpeed * m.step);
          if (!solidIn(r, nx - m.halfWidth, nx + m.halfWidth, y, y + m.height)) bx = nx;
        }
        const float ny = y + vy * m.step;
        if (solidIn(r, bx - m.halfWidth, bx + m.halfWidth, ny, ny + m.height)) {
          if (vy < 0) break;  // landed
          vy = 0;             // the head meets a ceiling
          continue;
        }
        y = ny;
        if (y < -T) break;
      }
    }
    return false;
  };

  // The top of a roof: solid two or more tiles deep with open air under it (a ledge is one tile).
  // Nothing says a player gets up there, so it is no place to jump from.
  auto roofTop = [&g](int c, int r) {
    int e = r;
    while (e < g.h && g.isSolid(c, e)) ++e;
    return e - r >= 2 && e < g.h;
  };

  for (const json& layer : map["layers"]) {
    if (!layer.is_object() || !layer.contains("objects") || !layer["objects"].is_array()) continue;
    for (const json& o : layer["objects"]) {
      if (!o.is_object() || o.value("name", std::string()) != "cache" || !o.contains("x") || !o.contains("y") ||
          !o["x"].is_number() || !o["y"].is_number())
        continue;
      const std::string cls = classOf(o);
      const auto shape = shapes.find(cls);
      const float ox = o["x"].get<float>(), oy = o["y"].get<float>();
      char where[64];
      std::snprintf(where, sizeof where, "x %.1f, y %.1f", (ox - g.originX) / kPixelsPerUnit,
                    (g.originY - oy) / kPixelsPerUnit);
      if (shape == shapes.end()) {
        out.push_back("the cache at " + std::string(where) + " is a " + cls + ", which the cache check does not know");
        continue;
      }
      const CacheShape& s = shape->second;
      const float x = ox / kPixelsPerUnit;
      bool ok = false;
      for (int r = 1; r < g.h && !ok; ++r)
        for (int c = 0; c < g.w && !ok; ++c) {
          // A standing place: solid with an open cell over it, and no spikes.
          if (!g.isSolid(c, r) || g.isSolid(c, r - 1) || g.spikes.count({c, r - 1}) || g.spikes.count({c, r})) continue;
          if (roofTop(c, r)) continue;
          const float base = r * T, up = base - oy / kPixelsPerUnit;  // the point's height over the top
          ok = reaches(c, r, x, s.halfWidth, up + s.bottom, up + s.top);
        }
      if (!ok)
        out.push_back("the " + cls + " cache at " + where +
                      " is out of reach: no ground or ledge under it is a double jump away (with " + px(spare) +
                      " to spare)");
    }
  }
  return out;
}

}  // namespace levelCheck
