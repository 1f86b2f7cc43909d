// Every field and operation the game's rules name is reachable from the automation console:
// each field reads through reflection as the console's `get` reads it, and each operation is
// found by `call` (asked here with too many arguments, so it reports its argument count instead
// of running). The list is the rules' own names, class by class. Operations taking a list or a
// record are called for real with JSON arguments, and the real console writes and reads the
// country fields of the start scene's services object.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ads/controllEvent.h"
#include "enemies/rinoextra.h"
#include "platform/core/Reflection.h"
#include "platform/sdk/Analytics.h"
#include "tests/ConsoleScript.h"
#include "tests/EngineTest.h"

using namespace pl;

namespace {

// One row of the table the first test walks. Both members point at string literals, so a row owns
// nothing and stays valid for the whole run.
struct NamedMembers {
  const char* cls;
  // Fields and operations are mixed here; the test finds out which each name is. The longer lists
  // are adjacent literals that the compiler joins, so every line but the last must end in a space.
  // Without it, "package_name" followed by "rawImage" would become the single name
  // "package_namerawImage", which matches nothing.
  const char* members;  // separated by spaces
};

// Each class needs a row that probe() can create by name. The order of rows, and of names within a
// row, does not affect the result, because each class gets its own probe and each name is looked
// up separately.
const NamedMembers kNamed[] = {
    {"BtLinkGame",
     "DelayEvent Ontap URLvideo VideoObj btPlay link_to_appflyer nameGame package_name "
     "rawImage textReader"},
    {"BtOfDailyChange",
     "Af AfFake Df DfFake Me Ontap img0 img1 img3 img4 imgBossAf index_ starAf starDf "
     "transform"},
    {"ControllerBtStart", "StartRun listBT"},
    {"PopupDaily",
     "Close Notification SetStarBar UpdateCoin imgC imgD imgE imgSlider listImgGift "
     "listSpriteGift maxvalue moveNotification spriteBtAf spriteBtDf spriteBtFakeAf "
     "spriteBtFakeDf starAf starDf textCoin textNotification value"},
    {"PopupLevelComplete", "OffPopupMoreGame OnPopupMoreGame"},
    {"PopupSpin",
     "AF BtBonusCoin BtSpin CheckHasReward ChooseRandom Close DF FreeSpin "
     "LuckySpinRotation Notification OffImgAds OnImgAds OnSpinCompleted SetAngleStop "
     "ShowReward SnapToCoinStore StartRun StartSpin StartedSpin TimeTam UpdateCoin "
     "angleStop btnFree configCountId configRoundEnd configRoundStart hour imgAds imgB "
     "imgC imgE imgI isFreeTurn listI1 min moveNotification percentRewards rewardId rotate "
     "rotationAngle rotationEffectBegin rotationRound rotationRoundEnd rotationSpeed sec "
     "secondsQuit targetTranform textCoinNomal textNotification textSpin textTimer "
     "timeStop txtCoinRewards valueRewards"},
    {"Princess", "WV btWatchVideo notActive off"},
    {"ViewMoreGame",
     "Off PanelMoregame PanelMoregame_1 SetShowVideo isOver savePath showcc "
     "strConfigMoreGame textReader"},
    {"addHeart", "actionAfterAddH actionAfterAddH1 btGetHeart off"},
    {"ads",
     "Action_videoAddHeart Action_videoFreeBullet Action_videoZoom Action_video_save "
     "CheckShowAd DelayGetConfig Drum InitAds InterNextLevel LoadAd RequestBanner "
     "RequestBanner1 RequestInterstitial RequestInterstitial_1 SetID ShowAdIfAvailable "
     "SubmitEventRevenue hideBanner hideBannerIngame interInLevelComplete interLoadED "
     "loadInterWhenPlayerDie resetBool show showBanner showBannerIngame showInter "
     "showInter_1 timeShowInter timeShowInter1 videoFreeBullet videoZoom"},
    {"angrypig", "CreateSand counT"},
    {"arrow", "notHide"},
    {"bat", "attack isDie"},
    {"bee", "firedan isdie"},
    {"blueBird", "createT isdie"},
    {"boss",
     "Hight Low SkeletonAnimation V anim bomb bossFirst box countThorn die1 dorr fire "
     "firePoint first hit hitPoints idle isGround isdie jump jumping kingKong maxHitPoints "
     "move2 players rb run scorpion slider state stopS tam thorb2 thorn thorn1 thornX "
     "timeDelayFire timeDelayJump timeFire timeMove vt vtLeft vtRight"},
    {"brown", "move move1 nextPost post speed time"},
    {"bulletsPlayer", "By bounce checkHit checkHit1 dirX distance force groundLayer pl rb rotationF speed y"},
    {"bunny", "die jump"},
    {"cameraFollow",
     "ShakeIt Speed activeC cameraInitialPosition followObject moveCheckPoint rb setVT "
     "shakeMagnetude shakeTime speedTam yOffset"},
    {"canvasControll",
     "CheckShowBannerIngame RestartTime StartTime StopTime activeInPause btFire "
     "btSkipLevel checkClear continueTime moveBackPopupInternet movePopupInternet "
     "panelBlack panelBonus panelEndGame panelLose panelRate setImageForSelect "
     "setImgStartBot showPanelBlack showPanelEndGame waitOffETL"},
    {"chainRotate", "freeze"},
    {"chameleon", "attack doMoveLeft doMoveRight isdie stops"},
    {"checkPoint", "playerIdle"},
    {"chicken", "createT fall"},
    {"controllStart",
     "ActionOpenGiftBox ActionOpenSetting ActionOpenShop BtPlay CBtStart CheckShowShop "
     "Error LoadType2 OpenFaceBook OpenPopupDaily OpenPopupSpin OpenShop_ btOpenFaceBook "
     "btOpenShop btPlay btSelect btSetting btUnlock btWatchVideo closePanelGiftBox "
     "closeShop imgOfBtPlay loadS loadScenes moveTextError offSetting panelGifBox "
     "panelLoading panelSetting panelShop popupDaily popupSpin selectLevel session "
     "sliderLoadding str texrCoinGiftBox textCoin textLevel updateCoin video"},
    {"countBot", "saveStartOfLevel updateKillBot"},
    {"countDown", "Being OnEnd countD"},
    {"dan", "danV"},
    {"demoDownloadVideo", "Downloader ImageObj OpenOtherApp VideoObj button"},
    {"duck", "die jump"},
    {"energy", "btGetenergy"},
    {"fan", "fanFall moveVT"},
    {"fireDragon", "box isKnife players psFire rb speed t"},
    {"gameControll",
     "Ad IN_or_NotIn Vibrate activeGiveBullectIce brick btFire btFire_Ice btRunLeftDown "
     "countHeart countLose dieA getAnimBox getFruist hitA isMuteSound jumpA "
     "loseToSkipLevel moveTextErrorGiftBox nextLevelSelect playInShop playSoundBrick "
     "playSoundDie playSoundGetfruist playSoundHit playSoundJump playSoundShoot "
     "playSoundWin randomBonusCoin resetPoint selectLevel selectLevel1 setIN_or_NotIn "
     "setImgBT setVTselect shoot streamL timeDelayFire unlockLevel upDateCoin updateHeart "
     "updatePoint updateTextPrice win"},
    {"gaw", "doMoveLeft doMoveRight isdie"},
    {"getAnimBtBox", "idle scale"},
    {"getAnimationPlayer", "playerIdle setAnimetionState"},
    {"ghost", "hide isdie"},
    {"infiniteBullect", "btBullect"},
    {"levelControll",
     "arrowNotHide arrows checkCamera countCoinInLevel createFruistCollect "
     "destroyGirdBGTam fanFly fans psCup showInterInGame show_bullet_infinite "
     "show_energy_tank updateCoinInLevel vtFruiCollect"},
    {"moveSelectLevel", "back next"},
    {"mushroom", "CreateSand dieF"},
    {"musicBackGround",
     "DeleteFile Downloader FetchDataAsync OnLoadImageFromWeb SaveDataConfig ShowData "
     "buttonClickSound coumtry coumtry_first isMuteSound mB music1 music2 playbtClickSound"},
    {"panelPrincess",
     "btClose c c1 coin countT d d1 diamond focus h h1 head i i1 imgTextP impotal l "
     "listGift phu phu1 selectRewad textRewardedP vtStart"},
    {"plant", "firedan stopS"},
    {"player",
     "FU L R RefreshSkin afterDie amount_ball_free anim bullect_ice_below "
     "bullect_ice_straight bullect_ice_top bulletBelow bulletStraight bulletStraight1 "
     "bulletTop cD canDie cc checkPoint co countJump dan die dirX firePoint g iceOn "
     "initParent isDie isFinished isImmortal isJumping jumpForce life listCharacter "
     "listSkinName mossOn moveSpeed nameLV notActiveEnegy notActiveZoom notJump notRunL "
     "notRunR playerF psFire rb runningLeft runningRight sandOnBS sizeAf0 sizeStart0 "
     "snipperyPlayer speedReduce speedTam sprite timeAfterSpawn timeImmortal touchArrow "
     "touchBorderDown touchCheckPoint touchFan touchFanBlue touchFanBlue1 touchIce "
     "touchMoss touchRockHead touchSand touchWater udr vistory windDirection"},
    {"radish", "counT isDie"},
    {"raycastBoss", "Boss first layer randomState rcR stateRandom t vtRight"},
    {"rino", "doMoveLeft doMoveRight runed"},
    {"rinoextra", "chameleons gaws layer n plants rcR rinos trunks vtRight"},
    {"rock", "de"},
    {"sawMove", "freeze"},
    {"setStartForBT", "img1 img2 img3 imgA imgD name setIMG"},
    {"setting",
     "afterBtMuteMusic afterBtMuteSound afterBtVibrate btMuteMusic btMuteSound "
     "btOffVibrate defaultBtMuteMusic defaultBtMuteSound defaultBtVibrate "
     "listBtLinkAndroid listBtLinkIOS"},
    {"shop",
     "BbtBuyByAds2 BbtBuyByAds3 BbtBuyByCoin2 BbtBuyByCoin3 BtLink SbtBuyByAds2 "
     "SbtBuyByAds3 SbtBuyByCoin2 SbtBuyByCoin3 btPlay btWatchVideo chooseBullet chooseSkin "
     "closePanelGiftBox moveTextError off offBtUseBullet offBtUseSkin openBullet "
     "openCharacter openShop openSkill upDateCoin upDateTextViewBtAds updateCoin video"},
    {"skull", "countT"},
    {"slime", "createChild"},
    {"snail", "canTouch ccCl ccTr co countT die dieF dirX moveSpeed notRun"},
    {"spikeHead", "freeze"},
    {"trunk", "firedan1 firedan2 isdie stopS"},
    {"turtle", "attck childT countT die isDie listSkinName spawn spawnTime stop timeDelay"},
};

// Splits on any run of whitespace, so a doubled space yields no empty name. An empty string gives
// an empty vector, which means a row with no names would check only that its class can be made.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Adds creation of a component by class name to the engine fixture. The tests then work through
// the component's reflected class info, as the console would, and mostly need no header for the
// class concerned.
class RuleNames : public EngineTest {
 protected:
  // Points the engine at the content folder of the source tree, so the result does not depend on
  // the directory the test is started from.
  std::string contentDir() const override { return std::string(PL_SOURCE_DIR) + "/content"; }
  // A probe object holding one component of `cls`, inactive, so nothing of it runs.
  Behaviour* probe(const std::string& cls) {
    const ClassInfo* info = ClassRegistry::get().find(cls);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value. The caller has to check for null.
    EXPECT_NE(info, nullptr) << "no class " << cls;
    // A class may be registered without a factory. That also gives null, before any object has
    // been created, and it is the caller's assertion that reports it.
    if (!info || !info->create) return nullptr;
    GameObject* go = engine_->createObject("probe_" + cls);
    // Must come before addComponent: the component then joins an object that is already inactive,
    // instead of being active for a moment.
    go->setActive(false);
    return go->addComponent(info->create());
  }
};

// Makes one probe per row, tries each name first as a field and then as an operation, and destroys
// the probe before the next row. A failed ASSERT ends the whole test, leaving later classes
// unchecked, while a failed EXPECT lets the walk go on.
TEST_F(RuleNames, EveryNamedFieldReadsAndEveryNamedOperationIsFound) {
  size_t fields = 0, ops = 0;
  for (const NamedMembers& named : kNamed) {
    // Puts the class name on every failure raised in this pass, including those from inside
    // probe().
    SCOPED_TRACE(named.cls);
    Behaviour* b = probe(named.cls);
    ASSERT_NE(b, nullptr) << named.cls << " cannot be made";
    for (const std::string& m : words(named.members)) {
      // A field wins over an operation of the same name: the continue below skips the operation
      // check, so each name is counted once.
      if (const FieldInfo* f = b->classInfo().field(m)) {
        WriteContext w;
        // The value read is discarded. What matters is that a freshly made component, with nothing
        // set up, can be read without throwing.
        EXPECT_NO_THROW(f->get(*b, w)) << named.cls << "." << m;
        ++fields;
        continue;
      }
      ASSERT_NE(b->classInfo().op(m), nullptr) << named.cls << " has neither a field nor an operation " << m;
      try {
        // Nine has to stay above the parameter count of every listed operation, otherwise the call
        // would get past the count check. If it is raised, the "got 9" text below must change with
        // it.
        b->callOp(m, std::vector<std::string>(9, "1"));
        ADD_FAILURE() << named.cls << "." << m << " ran with nine arguments";
      } catch (const ReflectError& e) {
        // A ReflectError can also mean an argument that does not convert, so the text is checked
        // to make sure the refusal was about the count.
        EXPECT_NE(std::string(e.what()).find("got 9"), std::string::npos) << named.cls << "." << m << ": " << e.what();
      }
      ++ops;
    }
    // Removes the probe with its object, so probes do not pile up in the scene. b must not be used
    // after this.
    engine_->destroy(b->gameObject());
  }
  // These floors catch a walk that checked far less than intended, for instance after rows were
  // lost. The comparison is strict: 300 fields would fail and 301 pass.
  EXPECT_GT(fields, 300u);
  EXPECT_GT(ops, 150u);
}

// A list or a record as an operation argument is JSON text: the spin's weighted roll takes its
// six weights, the paid-value report its value record; text that does not fit is refused.
TEST_F(RuleNames, OperationsTakeListsAndRecordsAsJsonText) {
  Behaviour* spin = probe("PopupSpin");
  ASSERT_NE(spin, nullptr);
  // All the weight sits on index 5, so the roll has one possible outcome and the test needs no
  // random seed. The next line does the same for index 0, covering both ends of the list.
  EXPECT_EQ(spin->callOp("ChooseRandom", {"[0,0,0,0,0,10]"}), Json(5));
  EXPECT_EQ(spin->callOp("ChooseRandom", {"[10,0,0,0,0,0]"}), Json(0));
  // Seven weights for six places must be refused, not cut down to the first six.
  EXPECT_THROW(spin->callOp("ChooseRandom", {"[1,2,3,4,5,6,7]"}), ReflectError);
  EXPECT_THROW(spin->callOp("ChooseRandom", {"[1,2"}), ReflectError);
  // Two hundred unclosed brackets test deep nesting as well as bad syntax; the failure must still
  // arrive as a ReflectError.
  EXPECT_THROW(spin->callOp("ChooseRandom", {std::string(200, '[')}), ReflectError);

  Behaviour* a = probe("ads");
  ASSERT_NE(a, nullptr);
  engine_->createObject("controllEvent")->addComponent<controllEvent>();  // the events' forwarder
  // Discards whatever was queued so far, so an event found below can only come from the call that
  // follows.
  analytics::client().takeEvents();
  a->callOp("SubmitEventRevenue", {"unit-1", "net", R"({"valueMicros":2500000,"currencyCode":"USD","precision":3})"});
  bool reported = false;
  // Other events may be queued alongside, so the search accepts the report at any position.
  for (const auto& e : analytics::client().takeEvents())
    if (e.name == "paid_ad_impressions") reported = true;
  EXPECT_TRUE(reported);
  // A known key with a value of the wrong type is refused; the line after it covers a key the
  // record does not have.
  EXPECT_THROW(a->callOp("SubmitEventRevenue", {"unit-1", "net", R"({"valueMicros":"lots"})"}), ReflectError);
  EXPECT_THROW(a->callOp("SubmitEventRevenue", {"unit-1", "net", R"({"cost":1})"}), ReflectError);

  // Ray results read as null before any cast; written, they are cleared (only a cast makes one).
  auto* sensor = static_cast<rinoextra*>(probe("rinoextra"));
  // The cast is unchecked and relies on the name and the type matching. A null from probe() stays
  // null through it, so this assertion still catches a failed creation.
  ASSERT_NE(sensor, nullptr);
  WriteContext w;
  const FieldInfo* rcR = sensor->classInfo().field("rcR");
  EXPECT_TRUE(rcR->get(*sensor, w).is_null());
  // The three leading pointers stay null and do not appear in the JSON expected below. The
  // distance 0.5 is exact in binary, so the float compares equal to the parsed number; 0.1f would
  // not equal 0.1.
  sensor->rcR = RaycastHit{nullptr, nullptr, nullptr, Vec2(1, 2), Vec2(0, 1), 0.5f};
  EXPECT_EQ(rcR->get(*sensor, w), Json::parse(R"({"point":[1,2],"normal":[0,1],"distance":0.5})"));
  detail::ArgReadContext ctx;
  // The sensor still holds the hit assigned above, so this shows that a write really empties the
  // field, even when the JSON is a well-formed hit.
  rcR->set(*sensor, Json::parse(R"({"point":[9,9],"normal":[0,1],"distance":3})"), ctx);
  EXPECT_FALSE(sensor->rcR.has_value());
}

// The real console on the start scene: the country fields of the services object answer `set`
// and `get`.
TEST(RuleNamesConsole, CountryFieldsAnswerTheConsole) {
  // The script has one command per line, and each of the five produces one reply line, in order.
  const consolescript::Result r = consolescript::run(
      "set musicBackGround.coumtry VN\nget musicBackGround.coumtry\n"
      "set musicBackGround.coumtry_first US\nget musicBackGround.coumtry_first\n"
      "get musicBackGround.isDownloaded\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // A set answers a bare ok, while a get adds the value as JSON, hence quotes around VN and US but
  // none around false. Comparing the whole output also catches any extra line.
  EXPECT_EQ(r.out, "ok\nok \"VN\"\nok\nok \"US\"\nok false\n");
}

}  // namespace
