// The minimap: zoom by speed, the open map's drag and pinch, route segment angles and lengths,
// markers on both maps, and OpenMap toggling.
#include <gtest/gtest.h>

#include <cmath>

#include "game/navigation/map_view.h"
#include "game/navigation/minimap_points.h"
#include "nav_fixture.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"

namespace rh::game::testing {
namespace {

// The sign of the speed is dropped, so reversing at 20 gives the same 5 as driving forward.
TEST(MapView, SmallMapZoomFollowsTheSpeedBothWays) {
  struct row {
    float speed, size;
  };
  for (row r : {row{0, 6}, row{100, 3}, row{20, 5}, row{-20, 5}, row{-100, 3}})
    EXPECT_FLOAT_EQ(map_view::SmallMapSize(r.speed), r.size) << r.speed;
}

TEST(MapView, DragStopsAtThePanLimitWhateverTheZoom) {
  Vec3 pan(175, 0, 0);
  pan = map_view::Drag(pan, Vec2(30, -10), 1, 1.5f);
  EXPECT_FLOAT_EQ(pan.x, 195);
  EXPECT_NEAR(pan.y, -6.6667f, 1e-4);
  // Each step asks for 100 on both axes, far more in total than the limit of 250 allows. The
  // result is compared exactly, because a clamped value is the limit itself.
  for (int k = 0; k < 100; ++k) pan = map_view::Drag(pan, Vec2(200, -200), 1, 2);
  EXPECT_EQ(pan, Vec3(250, -250, 0));
}

// The size changes by (d - magn) * 0.01 * size. From 2, spreading 100 to 150 gives 3; closing 150
// to 100 would give 1 and stops at 1.5; from 14, spreading to 300 would give 42 and stops at 15.
TEST(MapView, PinchZoomsByTheFingerDistanceWithinItsRange) {
  struct row {
    float size, magn, d, expect;
  };
  for (row r : {row{2, 100, 150, 3}, row{2, 150, 100, 1.5f}, row{14, 100, 300, 15}, row{2, 100, 100, 2}})
    EXPECT_FLOAT_EQ(map_view::Pinch(r.size, r.magn, r.d, 0.01f), r.expect) << r.magn << " -> " << r.d;
}

TEST(MapView, SegmentAnglesAndLengths) {
  map_view::frame f{Vec3(0), Vec3(0), 2600, 2600, 600};
  // A bar looks the same turned by half a circle, so the leg to (-50, 50) gives -45 and not 135.
  // Height plays no part, and a leg with no length in plan gives 0.
  struct row {
    Vec3 a, b;
    float angle;
  };
  for (row r : {row{{0, 0, 0}, {100, 0, 0}, 0}, row{{0, 0, 0}, {0, 0, 100}, 90}, row{{0, 0, 100}, {0, 0, 0}, -90},
                row{{0, 0, 0}, {50, 0, 50}, 45}, row{{0, 0, 0}, {-50, 3, 50}, -45}, row{{7, 0, 7}, {7, 5, 7}, 0}})
    EXPECT_NEAR(map_view::LegAngle(f, r.a, r.b), r.angle, 1e-4) << r.b.x << "," << r.b.z;
  // A leg of the whole map's width is 6 long: 600 units of the template's 100.
  EXPECT_FLOAT_EQ(map_view::LegScale(f, Vec3(0), Vec3(2600, 0, 0)), 6);
  // A leg between equal points shrinks to nothing.
  EXPECT_FLOAT_EQ(map_view::LegScale(f, Vec3(5), Vec3(5)), 0);
}

TEST(MapView, OverlayOffsetsOnBothMaps) {
  map_view::frame f{Vec3(100, 0, 200), Vec3(500, 0, -600), 2600, 2600, 600};
  // The open map measures from the frame's second point: (1800 - 500) * 600 / 2600 = 300 across
  // and (700 + 600) * 600 / 2600 = 300 up.
  Vec2 open = map_view::OpenOffset(f, Vec3(1800, 9, 700));
  EXPECT_NEAR(open.x, 300, 1e-3);
  EXPECT_NEAR(open.y, 300, 1e-3);
  // The small map measures from the first point instead, so that point itself lands on the given
  // base offset.
  Vec2 small = map_view::SmallOffset(f, Vec3(100, 0, 200), Vec3(-300, -300, 0));
  EXPECT_EQ(small, Vec2(-300, -300));
  // 260 m to the east is 260 * 600 / 2600 = 60 units, and -300 + 60 = -240.
  Vec2 east = map_view::SmallOffset(f, Vec3(100 + 260, 0, 200), Vec3(-300, -300, 0));
  EXPECT_NEAR(east.x, -240, 1e-3);
}

// Adds touch input and the map's canvas objects to the navigation fixture. A test calls Build
// before it uses map or its overlays.
class MinimapTest : public NavTest {
 protected:
  void SetUp() override { InstallInput(true); }
  // Fingers still down at the end of one test would otherwise be seen by the next.
  void TearDown() override { InputFeed::Reset(); }
  // The picture, the mask and the overlays as the scene has them.
  void Build() {
    // Finder comes first, as the lines below already go through map and gps.
    Finder({100, 0, 200});
    GameObject* mask = GameObject::Create("MinimapMask");
    GameObject* picture = GameObject::Create("MinimapPicture");
    picture->transform().SetParent(&mask->transform());
    map->CanvMask = mask->AddComponent<RectTransform>();
    map->CanvRectTransf = picture->AddComponent<RectTransform>();
    map->nullpos = Vec3(500, 0, -600);
    map->sizex = map->sizey = 2600;
    // As children of the picture, the route markers take on its turn and zoom, which the placing
    // code has to reckon with.
    gps->father_gpsway->transform().SetParent(&picture->transform());
    GameObject* target = GameObject::Create("pntTarget");
    target->transform().SetParent(&picture->transform());
    gps->pntTarget = target->AddComponent<RectTransform>();
  }
  void Frame() { Engine::RunFrame(1.0f / 60); }
};

TEST_F(MinimapTest, OpenMapTwiceTogglesAndResetsZoomAndPan) {
  Build();
  // Values unlike the defaults, so that the reset on opening can be seen.
  map->openmapsize = 7;
  map->openmappos = Vec3(-20, 40, 0);
  map->OpenMap();
  EXPECT_TRUE(map->openmap);
  EXPECT_EQ(map->openmapsize, 1.5f);
  EXPECT_EQ(map->openmappos, Vec3(175, 0, 0));
  map->openmapsize = 4;
  // Closing puts the zoom back as well, so a pinch does not last until the map is next opened.
  map->OpenMap();
  EXPECT_FALSE(map->openmap);
  EXPECT_EQ(map->openmapsize, 1.5f);
}

TEST_F(MinimapTest, SmallMapTurnsWithTheCameraAndShiftsTheTexture) {
  Build();
  map->transform().SetEulerAngles(Vec3(0, 90, 0));
  Frame();
  EXPECT_NEAR(map->rot, 90, 1e-3);
  EXPECT_EQ(map->size, 6) << "no car yet reads as standing";
  EXPECT_EQ(map->CanvMask->anchorMin, Vec2(1, 1));
  // The mask hangs from the top right corner, and 150 is half of its 300 side.
  EXPECT_EQ(map->CanvMask->anchoredPosition, Vec2(-150, -150));
  EXPECT_EQ(map->CanvMask->sizeDelta, Vec2(300, 300));
  EXPECT_NEAR(map->CanvRectTransf->transform().localEulerAngles().z, 90, 1e-3);
  EXPECT_EQ(map->CanvRectTransf->transform().localScale(), Vec3(6, 6, 1));
}

TEST_F(MinimapTest, OpenMapDragsWithOneFingerAndPinchesWithTwo) {
  Build();
  map->OpenMap();
  Frame();
  EXPECT_EQ(map->CanvMask->sizeDelta, Vec2(1920, 1080));
  // The open map does not turn with the camera.
  EXPECT_EQ(map->rot, 0);
  InputFeed::TouchBegin(0, Vec2(400, 300));
  Frame();
  EXPECT_EQ(map->openmappos, Vec3(175, 0, 0)) << "a finger that has not moved does not drag";
  InputFeed::TouchMove(0, Vec2(430, 300));
  Frame();
  // 30 px at zoom 1.5 moves the pan by 20, from 175 to 195.
  EXPECT_FLOAT_EQ(map->openmappos.x, 195);
  // A second finger 100 px away: its first frame only records the distance.
  InputFeed::TouchMove(0, Vec2(400, 300));
  InputFeed::TouchBegin(1, Vec2(500, 300));
  Frame();
  EXPECT_FLOAT_EQ(map->openmapsize, 1.5f);
  // Without this first reading the zoom would jump by the difference from a stale distance.
  EXPECT_FLOAT_EQ(map->magn, 100);
  InputFeed::TouchMove(1, Vec2(550, 300));
  Frame();
  // The distance grows by 50, so the size becomes 1.5 + 50 * 0.01 * 1.5 = 2.25.
  EXPECT_FLOAT_EQ(map->openmapsize, 1.5f - (100 - 150) * 0.01f * 1.5f);
  // The picture takes the new zoom in the next frame.
  Frame();
  // The pan is kept in units of the unzoomed picture, so it is multiplied by the zoom when it is
  // applied.
  EXPECT_FLOAT_EQ(map->CanvRectTransf->anchoredPosition.x, map->openmappos.x * map->openmapsize);
  EXPECT_EQ(map->CanvRectTransf->transform().localScale(), Vec3(map->openmapsize, map->openmapsize, 1));
}

// The route is an L: 260 m north, then 260 m east, with the map standing on the first node.
TEST_F(MinimapTest, RouteSegmentsAndTargetArePlacedOnBothMaps) {
  Node({100, 0, 200}), Node({100, 0, 460}), Node({360, 0, 460});
  Both(0, 1), Both(1, 2);
  Build();
  gps->targetrealpos = Vec3(360, 0, 460);
  gps->FindWay();
  ASSERT_EQ(gps->arrgpsway.size(), 2u);
  Frame();
  RectTransform& north = *gps->arrgpsway[0];
  EXPECT_EQ(north.anchorMin, Vec2(1, 1));
  // Midpoint 130 m north of the centre: 30 units above the picture's centre.
  EXPECT_NEAR(north.anchoredPosition.x, -300, 1e-3);
  EXPECT_NEAR(north.anchoredPosition.y, -270, 1e-3);
  EXPECT_NEAR(north.transform().eulerAngles().z, 90, 1e-3);
  // The leg is a tenth of the map's width, so its scale is 0.6, while the thickness stays at 0.2
  // whatever the length.
  EXPECT_NEAR(north.transform().localScale().x, 6 * 260.0f / 2600, 1e-5);
  EXPECT_NEAR(north.transform().localScale().y, 0.2f, 1e-6);
  RectTransform& target = *gps->pntTarget;
  EXPECT_NEAR(target.anchoredPosition.x, -300 + 60, 1e-3);
  // Dividing by the picture's zoom cancels the scale inherited from it, so the target keeps its
  // size on screen: 0.3 / 6 = 0.05 here and 0.3 / 1.5 = 0.2 on the open map.
  EXPECT_NEAR(target.transform().localScale().x, 0.3f / 6, 1e-5);

  map->OpenMap();
  Frame();
  EXPECT_EQ(north.anchorMin, Vec2(0.5f, 0.5f));
  // The same marker now counts from nullpos at the screen's centre: -400 * 600 / 2600 is about
  // -92.3, and 930 * 600 / 2600 about 214.6.
  EXPECT_NEAR(north.anchoredPosition.x, (100 - 500) * 600 / 2600.0f, 1e-3);
  EXPECT_NEAR(north.anchoredPosition.y, (330 + 600) * 600 / 2600.0f, 1e-3);
  EXPECT_NEAR(target.transform().localScale().x, 0.3f / 1.5f, 1e-5);
}

TEST_F(MinimapTest, IconsStayUprightAndTheArrowFollowsTheHeading) {
  Build();
  GameObject* poi = GameObject::Create("Zapravka");
  poi->transform().SetPosition(Vec3(100, 0, 330));
  GameObject* icon = GameObject::Create("icon");
  icon->AddComponent<RectTransform>();
  icon->SetActive(false);
  GameObject* arrow = GameObject::Create("PlayerArrow");
  arrow->transform().SetParent(&map->CanvRectTransf->transform());
  auto* points = map->gameObject()->AddComponent<minimap_points>();
  points->baseskript = map;
  points->father = map->CanvRectTransf->gameObject();
  points->Icons = {icon};
  // Both entries share one place, so the icon number is all that tells them apart.
  points->pos = {poi, poi};
  points->numbicon = {0, 5};  // the second names no template
  points->player_icon = arrow->AddComponent<RectTransform>();
  map->transform().SetEulerAngles(Vec3(0, 30, 0));
  Frame();
  Frame();
  ASSERT_EQ(points->objicons.size(), 2u);
  ASSERT_TRUE(points->objicons[0]);
  // An entry without a template keeps an empty slot, so objicons stays in step with pos.
  EXPECT_FALSE(points->objicons[1]);
  RectTransform& i = *points->objicons[0];
  // 130 m north is 30 units, which puts the icon at -270.
  EXPECT_NEAR(i.anchoredPosition.y, -300 + 130 * 600 / 2600.0f, 1e-3);
  // The picture is turned by 30 degrees, and the icon turns back by as much to stand upright.
  EXPECT_NEAR(std::fmod(i.transform().eulerAngles().z + 360, 360), 0, 1e-3);
  EXPECT_NEAR(i.transform().localScale().x, 1 / 6.0f, 1e-5);
  // No car: the arrow points along the camera's heading, at the picture's centre.
  EXPECT_EQ(points->player_icon->anchoredPosition, Vec2(-300, -300));
  EXPECT_NEAR(points->player_icon->transform().eulerAngles().z, 30, 1e-3);
}

}  // namespace
}  // namespace rh::game::testing
