/*
 * The view transform between world and picture coordinates, grid snapping
 * and the pen width: where a click lands and where a point is drawn.
 */
#include <gtest/gtest.h>

#include "main.h"
#include "picture/paint.h"

namespace
{

// The zoom in pixels per world unit, and the world point at the picture's top left corner.
struct View {
    double zoom, scroll_x, scroll_y;
};

// Writes the globals that the transforms read. Nothing puts them back, so a test that depends on
// the view must set its own.
void set_view(const View &view)
{
    zoom = view.zoom;
    scroll[0] = view.scroll_x;
    scroll[1] = view.scroll_y;
}

// GoogleTest puts this name into the test's name, so it may hold letters and digits but no spaces,
// and must be unique within its suite.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

/* ---- world to picture ---- */

struct WorldToPictureCase {
    const char *name;
    View view;
    double world_x, world_y;
    int picture_x, picture_y;
};

class WorldToPicture : public testing::TestWithParam<WorldToPictureCase>
{
};

TEST_P(WorldToPicture, PutsAWorldPointOnItsPixel)
{
    const WorldToPictureCase &c = GetParam();
    set_view(c.view);
    // A value that no case expects, so a coordinate that is never written fails the test.
    int px = -99, py = -99;
    world_to_picture(c.world_x, c.world_y, &px, &py);
    EXPECT_EQ(px, c.picture_x);
    EXPECT_EQ(py, c.picture_y);
}

// The pixel is (world - scroll) * zoom with the fraction cut off. Scrolled to -1500 at zoom 2,
// -1450 gives 50 * 2 = 100. At zoom 0.125, 15.9 gives 1.9875 and so pixel 1. Cutting goes toward
// zero, so -0.5 lands on 0 and not on -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldToPicture,
    testing::Values(
        WorldToPictureCase{"FractionsTruncateTowardZero", {1.0, 0, 0}, -0.5, 2.9, 0, 2},
        WorldToPictureCase{"NegativeWholeUnitsStayNegative", {1.0, 0, 0}, -1.0, -1.0, -1, -1},
        WorldToPictureCase{"ScrolledFarLeftAtZoom2", {2.0, -1500, 0}, -1450, 25, 100, 50},
        WorldToPictureCase{"ZoomedOutAPixelIsEightUnits", {0.125, 0, 0}, 15.9, 0, 1, 0},
        WorldToPictureCase{"ZoomedInAnEighthIsAPixel", {8.0, 10, -3}, 10.125, -2.75, 1, 2},
        WorldToPictureCase{"ScrollOriginIsTheTopLeftPixel", {4.0, 37.5, -20}, 37.5, -20, 0, 0}),
    case_name<WorldToPictureCase>);

/* ---- picture to world ---- */

struct PictureToWorldCase {
    const char *name;
    View view;
    int picture_x, picture_y;
    double world_x, world_y;
};

class PictureToWorld : public testing::TestWithParam<PictureToWorldCase>
{
};

TEST_P(PictureToWorld, FindsTheWorldPointUnderAPixel)
{
    const PictureToWorldCase &c = GetParam();
    set_view(c.view);
    double wx = -99, wy = -99;
    picture_to_world(c.picture_x, c.picture_y, &wx, &wy);
    EXPECT_DOUBLE_EQ(wx, c.world_x);
    EXPECT_DOUBLE_EQ(wy, c.world_y);
}

// Holds although the way back cuts fractions off: the zooms here are powers of two and the scrolls
// have short fractions, so the doubles are exact and no pixel falls just below its whole number.
TEST_P(PictureToWorld, TheWorldPointMapsBackToThePixel)
{
    const PictureToWorldCase &c = GetParam();
    set_view(c.view);
    double wx, wy;
    picture_to_world(c.picture_x, c.picture_y, &wx, &wy);
    int px, py;
    world_to_picture(wx, wy, &px, &py);
    EXPECT_EQ(px, c.picture_x);
    EXPECT_EQ(py, c.picture_y);
}

// The way back is picture / zoom + scroll, with the fraction kept: 100 / 2 - 1500 = -1450, 3 / 8 =
// 0.375, and 15 - 15.5 = -0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureToWorld,
    testing::Values(
        PictureToWorldCase{"ScrolledFarLeftAtZoom2", {2.0, -1500, 0}, 100, 50, -1450, 25},
        PictureToWorldCase{"ZoomedOutAPixelIsEightUnits", {0.125, 0, 0}, 3, 1, 24, 8},
        PictureToWorldCase{"ZoomedInKeepsTheFraction", {8.0, 0, 0}, 3, 1, 0.375, 0.125},
        PictureToWorldCase{"HalfUnitScrollIsKept", {1.0, -15.5, 7.5}, 15, 0, -0.5, 7.5}),
    case_name<PictureToWorldCase>);

/* ---- grid snapping ---- */

struct SnapCase {
    const char *name;
    double world, snapped;
};

class SnapToGrid : public testing::TestWithParam<SnapCase>
{
};

TEST_P(SnapToGrid, RoundsBothCoordinatesToTheNearestGridLine)
{
    const SnapCase &c = GetParam();
    double sx = -99, sy = -99;
    snapToGrid(c.world, c.world, &sx, &sy);
    EXPECT_DOUBLE_EQ(sx, c.snapped);
    EXPECT_DOUBLE_EQ(sy, c.snapped);
}

// The results follow floor((world + 8) / 16) * 16, so a halfway value goes up on both sides of
// zero: 8 gives 16, -8 gives 0 and -24 gives -16. Rounding away from zero, as round() does, would
// give -16 and -32 for the last two.
INSTANTIATE_TEST_SUITE_P(Cases, SnapToGrid,
                         testing::Values(SnapCase{"HalfwayGoesUp", 8, 16},
                                         SnapCase{"JustBelowHalfwayGoesDown", 7.99, 0},
                                         SnapCase{"JustBelowTheNextHalfway", 23.9, 16},
                                         SnapCase{"NextHalfwayGoesUp", 24, 32},
                                         SnapCase{"NegativeHalfwayGoesUpToZero", -8, 0},
                                         SnapCase{"NegativeHalfwayGoesTowardZero", -24, -16},
                                         SnapCase{"PastNegativeHalfwayGoesDown", -24.1, -32},
                                         SnapCase{"ZeroStays", 0, 0}),
                         case_name<SnapCase>);

TEST(SnapToGridInPlace, SnapsAPointIntoItsOwnVariables)
{
    // The results go into the variables the inputs came from, so writing one coordinate must not
    // disturb the other. The two snap in different directions, which would show a mix-up.
    double x = 8, y = -24.1;
    snapToGrid(x, y, &x, &y);
    EXPECT_DOUBLE_EQ(x, 16);
    EXPECT_DOUBLE_EQ(y, -32);
}

TEST(SnapToGridInPlace, TheGridStaysSixteenUnitsWhateverTheView)
{
    // A zoomed and scrolled view that must have no effect: 37.5 lies between 32 and 48 and is
    // nearer to 32, and -1500 lies between -1504 and -1488 and is nearer to -1504.
    set_view({8.0, 37.5, -1500});
    double x, y;
    snapToGrid(37.5, -1500, &x, &y);
    EXPECT_DOUBLE_EQ(x, 32);
    EXPECT_DOUBLE_EQ(y, -1504);
}

/* ---- pen width ---- */

struct ThicknessCase {
    const char *name;
    double zoom;
    int width, pixels;
};

class ZoomThickness : public testing::TestWithParam<ThicknessCase>
{
};

// Sets the zoom first, since zoom_thickness() is given the width alone and takes the zoom from the
// global.
TEST_P(ZoomThickness, ScalesTheWidthButNeverBelowOnePixel)
{
    const ThicknessCase &c = GetParam();
    set_view({c.zoom, 0, 0});
    EXPECT_EQ(zoom_thickness(c.width), c.pixels);
}

// The width times the zoom with the fraction cut off, then raised to 1 if it is less: 7 * 0.5 =
// 3.5 gives 3, 15 * 0.125 = 1.875 gives 1, and -3 * 4 = -12 gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomThickness,
                         testing::Values(ThicknessCase{"OneUnitAtZoom1IsOnePixel", 1.0, 1, 1},
                                         ThicknessCase{"OneUnitZoomedOutStaysOnePixel", 0.125, 1,
                                                       1},
                                         ThicknessCase{"FifteenUnitsZoomedOutFully", 0.125, 15, 1},
                                         ThicknessCase{"HalfPixelsAreDropped", 0.5, 7, 3},
                                         ThicknessCase{"OneUnitAtZoom4IsFourPixels", 4.0, 1, 4},
                                         ThicknessCase{"WidestAtZoom8", 8.0, 20, 160},
                                         ThicknessCase{"ZeroWidthStillDraws", 1.0, 0, 1},
                                         ThicknessCase{"NegativeWidthStillDraws", 4.0, -3, 1}),
                         case_name<ThicknessCase>);

} // namespace
