#include "state/SavedKeys.h"

#include <array>

#include "platform/core/Log.h"
#include "platform/data/PrefsStore.h"

namespace savedKeys {
namespace {

constexpr Key I(const char* key, int def = 0) { return Key{key, Type::Int, def, 0.0f, ""}; }
constexpr Key F(const char* key, float def) { return Key{key, Type::Float, 0, def, ""}; }
constexpr Key S(const char* key, const char* def) { return Key{key, Type::String, 0, 0.0f, def}; }

constexpr std::array kDirect{
    I("coin"),                   // coin balance
    I("lU", 1),                  // highest unlocked campaign level
    I("bullectIce"),             // ice bullets owned
    I("count_enegry"),           // energy (zoom) charges owned
    I("count_infinite"),         // infinite-bullet charges owned
    I("idBullet"),               // selected bullet kind: 0 default, 1 darts, 2 triple
    I("character"),              // selected skin: 0 default, 1..3 shop skins
    I("Skin"),                   // read by the skin refresh; never written
    I("boughtSkin1"),
    I("boughtSkin2"),
    I("boughtSkin3"),
    I("skin1_RentalTerm"),       // session number at which a rented skin expires
    I("skin2_RentalTerm"),
    I("skin3_RentalTerm"),
    I("boughtBullet2"),
    I("boughtBullet3"),
    I("bullet2_RentalTerm"),
    I("bullet3_RentalTerm"),
    I("count_view_ads_skin1"),   // rewarded videos watched toward an item's video price
    I("count_view_ads_skin2"),
    I("count_view_ads_skin3"),
    I("count_view_ads_bullet2"),
    I("count_view_ads_bullet3"),
    I("count_view_ads_enegry"),
    I("count_view_ads_infinite"),
    I("is_zoomed"),              // 1 while the zoom power-up is active
    I("isRate"),                 // 1 once a rating was submitted
    I("mute"),                   // 1 = sound effects muted
    I("muteMusic"),              // 1 = music muted
    I("isVibrated"),             // 1 = vibration OFF
    I("touch_buttons"),          // on-screen controls: 0 follow the input used, 1 always, 2 never
    I("saveNeedInternet"),       // 1 once a level was refused for lack of a connection
    I("select_level_in_start"),  // 1: the gameplay scene opens on the level grid
    F("startLoading", 0.0f),     // real time the gameplay scene was asked for
    S("dateQuit", ""),           // when the spin popup was closed or the app quit
    S("coumtry_first", " "),     // country code of the first launch ("XY" if detection failed)
    I("first_save_"),            // more-games list saved once
    I("countAdInter"),           // interstitials shown (lifetime)
    I("countAdVideo"),           // rewarded videos rewarded (lifetime)
    I("countTotalAd"),           // both of the above
    I("session"),                // app launches
    I("day"),                    // distinct local days with a launch, minus one
    S("save_date", " "),         // local date of the last counted day, "dd-MM-yyyy"
    I("firstTimeDay"),           // 1 after the first launch was counted
    I("first_save"),             // 1 after the built-in configuration was first stored
};

constexpr std::array kPerLevel{
    LevelKey{"save_start", LevelId::Number, 0},          // best stars of a campaign level
    LevelKey{"starOfLevelDaily", LevelId::Number, 0},    // best stars of a daily level
    LevelKey{"point", LevelId::Number, 0},               // best score of a level
    LevelKey{"count_lose", LevelId::TemplateName, 0},    // losses on a level template
    LevelKey{"firststartLevel", LevelId::Number, 0},     // 1 once the level was started
    LevelKey{"firstwinLevel", LevelId::TemplateName, 0}, // 1 once the level was won
};

const Key* checked(std::string_view key, Type type) {
  const Key* k = find(key);
  if (!k || k->type != type) {
    pl::log::error("saved keys: \"" + std::string(key) + "\" is not a listed key of that type");
    return nullptr;
  }
  return k;
}

}  // namespace

std::span<const Key> directKeys() { return kDirect; }
std::span<const LevelKey> levelKeys() { return kPerLevel; }

const Key* find(std::string_view key) {
  for (const Key& k : kDirect)
    if (key == k.key) return &k;
  return nullptr;
}

const LevelKey* findLevelKey(std::string_view prefix) {
  for (const LevelKey& k : kPerLevel)
    if (prefix == k.prefix) return &k;
  return nullptr;
}

std::string levelKey(std::string_view prefix, int levelNumber) {
  return std::string(prefix) + std::to_string(levelNumber);
}

std::string levelKey(std::string_view prefix, std::string_view templateName) {
  return std::string(prefix) + std::string(templateName);
}

int readInt(std::string_view key) {
  const Key* k = checked(key, Type::Int);
  return pl::Prefs::GetInt(std::string(key), k ? k->intDefault : 0);
}

float readFloat(std::string_view key) {
  const Key* k = checked(key, Type::Float);
  return pl::Prefs::GetFloat(std::string(key), k ? k->floatDefault : 0.0f);
}

std::string readString(std::string_view key) {
  const Key* k = checked(key, Type::String);
  return pl::Prefs::GetString(std::string(key), k ? k->stringDefault : "");
}

}  // namespace savedKeys
