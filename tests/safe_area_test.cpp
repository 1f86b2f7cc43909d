// Nothing under an ad: with the bottom and the in-game banner both shown, every UI element of
// the start and the gameplay scene, each panel opened in turn, lies on the screen and clear of
// the banners, at every window size the game allows; and the geometry the layout relies on.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "flow/screenLayout.h"
#include "platform/core/MainThread.h"
#include "platform/media/UI.h"
#include "platform/net/Web.h"
#include "platform/sdk/Ads.h"
#include "tests/GameplaySceneTest.h"
#include "tests/PanelWalk.h"

using namespace pl;

namespace {

std::string describe(const ScreenBox& b) {
  std::ostringstream s;
  s << "[x " << b.x << ".." << b.x + b.w << ", y " << b.y << ".." << b.y + b.h << "]";
  return s.str();
}

using panelWalk::pathOf;

// ---- geometry

TEST(BannerGeometry, StandardAndAdaptiveBannersAtTheReferenceSize) {
  EXPECT_EQ(bannerBox(BannerSize::Standard, BannerPosition::TopLeft, 1280, 720), (ScreenBox{0, 0, 320, 50}));
  // 15 % of 720 is 108, held to 90.
  EXPECT_EQ(bannerBox(BannerSize::Adaptive, BannerPosition::Bottom, 1280, 720), (ScreenBox{0, 630, 1280, 90}));
}

TEST(BannerGeometry, BannersKeepTheirShareOfTheCanvasOnSmallerAndLargerScreens) {
  struct Case {
    int w, h;
    float density;
  } cases[] = {{480, 270, 0.375f}, {640, 480, 0.5f}, {2560, 1440, 2.0f}, {2560, 1080, 1.5f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(bannerDensity(c.w, c.h), c.density) << c.w << "x" << c.h;
    const ScreenBox top = bannerBox(BannerSize::Standard, BannerPosition::TopLeft, c.w, c.h);
    EXPECT_FLOAT_EQ(top.w, 320 * c.density);
    EXPECT_FLOAT_EQ(top.h, 50 * c.density);
    const ScreenBox bottom = bannerBox(BannerSize::Adaptive, BannerPosition::Bottom, c.w, c.h);
    EXPECT_FLOAT_EQ(bottom.w, float(c.w));
    EXPECT_FLOAT_EQ(bottom.y + bottom.h, float(c.h)) << "at the bottom edge";
    EXPECT_GE(bottom.h, 50 * c.density - 1e-3f);
    EXPECT_LE(bottom.h, 90 * c.density + 1e-3f);
  }
}

TEST(BannerGeometry, TheClearBandLiesBetweenTheTopAndTheBottomBanners) {
  const ScreenBox top = bannerBox(BannerSize::Standard, BannerPosition::TopLeft, 1280, 720);
  const ScreenBox bottom = bannerBox(BannerSize::Adaptive, BannerPosition::Bottom, 1280, 720);
  EXPECT_EQ(clearOfBanners({}, 1280, 720), (ScreenBox{0, 0, 1280, 720}));
  EXPECT_EQ(clearOfBanners({top}, 1280, 720), (ScreenBox{0, 50, 1280, 670}));
  EXPECT_EQ(clearOfBanners({bottom}, 1280, 720), (ScreenBox{0, 0, 1280, 630}));
  EXPECT_EQ(clearOfBanners({bottom, top}, 1280, 720), (ScreenBox{0, 50, 1280, 580}));
}

TEST(BannerGeometry, TheCanvasFitsInsideTheClearBand) {
  const camera::Viewport vp = camera::fitViewport(1280, 720);
  const camera::CanvasFit fit = camera::fitCanvasInside(vp, 0, 50, 1280, 580);
  EXPECT_FLOAT_EQ(fit.scale, 580.0f / 720.0f);
  EXPECT_FLOAT_EQ(fit.y, 50);
  EXPECT_FLOAT_EQ(fit.x, (1280 - 1280 * fit.scale) / 2) << "centred across";
  // Nothing clear (a band outside the view): the whole view.
  EXPECT_FLOAT_EQ(camera::fitCanvasInside(vp, 0, 800, 1280, 10).scale, 1);
}

// ---- every scene and panel against the shown banners

class NothingUnderAnAd : public GameplaySceneTest {
 protected:
  void SetUp() override {
    GameplaySceneTest::SetUp();
    mainThread::drain();
    ads::setSdk(std::make_unique<LocalAdNetwork>());
    ads::localNetwork()->setLatency(0);
    web::setInterfaceProbe([] { return true; });
  }
  void TearDown() override {
    AppServices::setScreenSize(1280, 720);
    GameplaySceneTest::TearDown();
    ads::setSdk(nullptr);
    web::setInterfaceProbe({});
    mainThread::drain();
  }

  // Both banners requested, loaded and on screen.
  ::ads* showBothBanners() {
    ::ads* a = ::ads::instance;
    if (!a) return nullptr;
    if (!a->bannerView) a->RequestBanner();
    if (!a->bannerView_ingame) a->RequestBanner1();
    engine_->step();  // the loads complete
    a->bannerView->show();
    a->bannerView_ingame->show();
    return a;
  }

  // Opens each panel in turn (it and its parents active) and checks what is then on screen.
  void checkScene(const std::string& scene, const std::vector<std::pair<int, int>>& sizes) {
    int checked = 0, clickable = 0;
    panelWalk::forEachOpenedRoot(*engine_, [&](GameObject* root) {
      // Opening a panel may hide a banner; both are shown again.
      ::ads* a = showBothBanners();
      ASSERT_NE(a, nullptr) << scene;
      for (auto [w, h] : sizes) {
        AppServices::setScreenSize(w, h);
        const std::vector<ScreenBox> banners = a->shownBanners(w, h);
        const camera::CanvasFit fit = screenLayout::canvasFit(w, h);
        const ScreenBox canvas{fit.x, fit.y, 1280 * fit.scale, 720 * fit.scale};
        ASSERT_EQ(banners.size(), 2u) << scene << " at " << w << "x" << h;
        for (GameObject* g : panelWalk::activeTree(root)) {
          const auto box = screenLayout::uiBox(*g, w, h);
          // The UI is drawn on its canvas only: wholly off it is not shown (the level grid's
          // other pages wait there), partly off it is cut.
          if (!box || box->empty() || !box->overlaps(canvas)) continue;
          ++checked;
          if (auto* b = g->getComponent<UIButton>(); b && b->enabled()) ++clickable;
          for (const ScreenBox& banner : banners)
            EXPECT_FALSE(box->overlaps(banner)) << scene << " " << w << "x" << h << ": " << pathOf(g) << " " << describe(*box)
                                                << " under the banner " << describe(banner);
          EXPECT_TRUE(box->x >= canvas.x - 0.5f && box->y >= canvas.y - 0.5f && box->x + box->w <= canvas.x + canvas.w + 0.5f &&
                      box->y + box->h <= canvas.y + canvas.h + 0.5f)
              << scene << " " << w << "x" << h << ": " << pathOf(g) << " " << describe(*box) << " partly off the canvas "
              << describe(canvas);
          EXPECT_TRUE(box->x >= -0.5f && box->y >= -0.5f && box->x + box->w <= w + 0.5f && box->y + box->h <= h + 0.5f)
              << scene << " " << w << "x" << h << ": " << pathOf(g) << " " << describe(*box) << " off the screen";
        }
      }
    });
    EXPECT_GT(clickable, 20) << scene << ": the walk found the buttons";
    EXPECT_GT(checked, clickable);
  }

  // The smallest window (the front-end's minimum size), the reference, a 4:3, a 16:10 and an
  // ultra-wide one.
  const std::vector<std::pair<int, int>> sizes_{{480, 270}, {1280, 720}, {1024, 768}, {1440, 900}, {2560, 1080}};
};

TEST_F(NothingUnderAnAd, StartScreenAndItsPanels) {
  engine_->loadSceneNow(0);
  run(1);
  checkScene("start", sizes_);
}

TEST_F(NothingUnderAnAd, GameplaySceneHudAndEveryPanel) {
  engine_->loadSceneNow(0);
  run(1);
  engine_->loadSceneNow(1);
  run(1);
  checkScene("gamePlay", sizes_);
}

}  // namespace
