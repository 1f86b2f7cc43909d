// Templates layered on templates: a placed object's own values win over its template's, its
// overrides apply on top of the template's components (after the template's own overrides), its
// components and children follow the template's, and the shared template data is never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Paths.h"

using namespace pl;

namespace {

// Its three fields let one layer set some values and leave others, which shows that overrides
// merge field by field.
class LayerProbe : public Behaviour {
  PL_CLASS(LayerProbe)
 public:
  int a = 0;
  int b = 0;
  std::string label;
};
// These names are the keys that the JSON components and overrides use; a key outside them, such as
// `nope`, is refused as an unknown field.
PL_REGISTER(LayerProbe) {
  c.field("a", &LayerProbe::a);
  c.field("b", &LayerProbe::b);
  c.field("label", &LayerProbe::label);
}

// A second type that occurs on the middle template, on the placement and on a child, to show which
// of them an override by type name reaches.
class LayerMark : public Behaviour {
  PL_CLASS(LayerMark)
 public:
  int n = 0;
};
PL_REGISTER(LayerMark) { c.field("n", &LayerMark::n); }

// "Src/base" and "Src/mid" come from a source that hands out one shared tree, as the level maps do.
struct TemplateLayersTest : ::testing::Test {
  std::shared_ptr<const Json> base = std::make_shared<const Json>(Json::parse(R"({
      "name": "base", "tag": "Base", "position": [1, 2], "scale": [2, 2],
      "components": [{"type": "LayerProbe", "a": 1, "b": 2, "label": "base"}],
      "children": [{"name": "baseKid", "components": [{"type": "LayerMark", "n": 1}]}]})"));
  // Sets no tag or scale, so those must come through from the base. Its override leaves `b` alone,
  // which keeps the base's 2.
  std::shared_ptr<const Json> mid = std::make_shared<const Json>(Json::parse(R"({
      "template": "Src/base", "name": "mid", "position": [3, 4],
      "overrides": {"LayerProbe": {"a": 10, "label": "mid"}},
      "components": [{"type": "LayerMark", "n": 5}],
      "children": [{"name": "midKid"}]})"));
  // Declared after `base` and `mid` because members are initialised in order of declaration; the
  // texts are thus taken before any build can touch the trees.
  std::string baseText = base->dump(), midText = mid->dump();
  Engine e;

  void SetUp() override {
    // Hands out the same tree on each call, not a copy, so a merge done in place would show up in
    // later builds and in the dumps. A null result is reported as an unknown template.
    e.addTemplateSource("Src/", [this](const std::string& name, std::string& file) -> std::shared_ptr<const Json> {
      file = name + ".json";
      if (name == "Src/base") return base;
      if (name == "Src/mid") return mid;
      return nullptr;
    });
  }
  GameObject* build(const char* text) { return e.build(Json::parse(text), "placed.json", nullptr); }
  // Gives the message of a refused build, or an empty string when the build succeeds. Other
  // exception types pass through and fail the test.
  std::string error(const char* text) {
    try {
      build(text);
    } catch (const ReflectError& err) {
      return err.what();
    }
    return "";
  }
};

TEST_F(TemplateLayersTest, PlacedValuesWinOverEveryLayerBelow) {
  // Three layers deep: the position goes from [1, 2] to [3, 4] to [7, 8], and only the last may
  // remain. The placement gives no name, so the middle template's is kept.
  GameObject* go = build(R"({"template": "Src/mid", "position": [7, 8],
      "overrides": {"LayerProbe": {"b": 20}, "LayerMark": {"n": 6}},
      "components": [{"type": "LayerMark", "n": 9}], "children": [{"name": "ownKid"}]})");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "mid");
  EXPECT_EQ(go->tag(), "Base");
  EXPECT_FLOAT_EQ(go->localPosition().x, 7);
  EXPECT_FLOAT_EQ(go->localPosition().y, 8);
  EXPECT_FLOAT_EQ(go->localScale().x, 2);
  auto* p = go->getComponent<LayerProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->a, 10);  // the middle template's override
  EXPECT_EQ(p->b, 20);  // the placement's override
  EXPECT_EQ(p->label, "mid");
  // Components in order: the base's, the middle template's (overridden), the placement's.
  ASSERT_EQ(go->components().size(), 3u);
  auto* m1 = dynamic_cast<LayerMark*>(go->components()[1].get());
  auto* m2 = dynamic_cast<LayerMark*>(go->components()[2].get());
  ASSERT_TRUE(m1 && m2);
  // The placement's override changes the template's mark from 5 to 6. The mark that the placement
  // adds itself keeps its 9, although it has the same type.
  EXPECT_EQ(m1->n, 6);
  EXPECT_EQ(m2->n, 9);
  ASSERT_EQ(go->children().size(), 3u);
  EXPECT_EQ(go->children()[0]->name(), "baseKid");
  EXPECT_EQ(go->children()[1]->name(), "midKid");
  EXPECT_EQ(go->children()[2]->name(), "ownKid");
  // The override for LayerMark stops at the object itself; the child's mark keeps the base's 1.
  EXPECT_EQ(go->children()[0]->getComponent<LayerMark>()->n, 1);
}

TEST_F(TemplateLayersTest, EachPlacementGetsItsOwnValuesAndTheTemplateStaysAsItWas) {
  GameObject* one = build(R"({"template": "Src/base", "name": "one", "overrides": {"LayerProbe": {"a": 100}}})");
  GameObject* two = build(R"({"template": "Src/base", "name": "two", "overrides": {"LayerProbe": {"label": "two"}}})");
  // Built last and without overrides, so any value leaked into the shared tree by the two builds
  // before it would appear here.
  GameObject* plain = build(R"({"template": "Src/base"})");
  ASSERT_TRUE(one && two && plain);
  EXPECT_EQ(one->getComponent<LayerProbe>()->a, 100);
  EXPECT_EQ(one->getComponent<LayerProbe>()->label, "base");
  EXPECT_EQ(two->getComponent<LayerProbe>()->a, 1);
  EXPECT_EQ(two->getComponent<LayerProbe>()->label, "two");
  EXPECT_EQ(plain->name(), "base");
  EXPECT_EQ(plain->getComponent<LayerProbe>()->a, 1);
  EXPECT_EQ(plain->getComponent<LayerProbe>()->b, 2);
  EXPECT_EQ(base->dump(), baseText);
  EXPECT_EQ(mid->dump(), midText);
}

TEST_F(TemplateLayersTest, BadLayersAreRefusedWithAClearMessageAndLeaveNothing) {
  struct Case {
    const char* node;
    // Part of the expected message. The first case names LayerMark, which the base has only on its
    // child: an override must match a component of the object itself.
    const char* says;
  } cases[] = {
      {R"({"template": "Src/base", "overrides": {"LayerMark": {"n": 1}}})", "has no component 'LayerMark'"},
      {R"({"template": "Src/base", "overrides": [1]})", "overrides must be an object"},
      {R"({"template": "Src/base", "overrides": {"LayerProbe": 3}})", "must be an object"},
      {R"({"template": "Src/base", "components": {"type": "LayerMark"}})", "components must be an array"},
      {R"({"template": "Src/base", "colour": "red"})", "unknown key 'colour'"},
      {R"({"template": "Src/none"})", "unknown template 'Src/none'"},
      {R"({"template": "Src/base", "overrides": {"LayerProbe": {"nope": 1}}})", "unknown field 'nope'"},
      {R"({"name": "x", "components": [{"a": 1}]})", "needs a \"type\""},
  };
  for (const Case& c : cases) {
    const std::string msg = error(c.node);
    // A build that wrongly succeeds fails here too, since the empty message contains none of these
    // texts.
    EXPECT_NE(msg.find(c.says), std::string::npos) << c.node << " -> " << msg;
  }
  e.step();
  // The nodes made from Src/base give no name of their own, so a leftover object would be found as
  // "base".
  EXPECT_EQ(e.find("base"), nullptr);
  EXPECT_EQ(base->dump(), baseText);
}

}  // namespace
