/*
 * What the canvas drawing leaves in a real back buffer: handles pixel for
 * pixel; polylines, polygons and ellipses antialiased, their fills, dashes
 * and pen widths under zoom, as the PNG export draws them; and elements in
 * their order with the handles of the picked ones.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "files/export.h"

#include "test_paint_buffer.h"

namespace
{

const int side = 64; /* every test buffer is side x side pixels */

/* An element of the kind with its points in list order, in the test's colours. */
template <typename Kind>
std::unique_ptr<CElem> styled(std::vector<CElem::tPoint> points, int filled = 0, int width = 1,
                              int solid = 1)
{
    std::unique_ptr<CElem> elem;
    if constexpr (std::is_same_v<Kind, CElemEllipse>)
        elem = std::make_unique<CElemEllipse>();
    else
        elem = std::make_unique<Kind>(0);
    for (const CElem::tPoint &p : points)
        elem->addPoint(elem->npoints, p.x, p.y);
    elem->fg = {outline.red, outline.green, outline.blue};
    elem->bg = {fill.red, fill.green, fill.blue};
    elem->width = width;
    elem->dash = solid ? CElem::DASH_SOLID : CElem::DASH_DASHED;
    elem->filled = filled;
    return elem;
}

void polyline(std::vector<CElem::tPoint> points, int width = 1, int solid = 1)
{
    draw_one(*styled<CElemLines>(points, 0, width, solid));
}

void polygon(std::vector<CElem::tPoint> points, int filled, int width = 1, int solid = 1)
{
    draw_one(*styled<CElemPolygon>(points, filled, width, solid));
}

class Primitives : public BackBufferTest
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(side, side, below);
    }
};

/* ---- handles ---- */

struct HandleCase {
    const char *name;
    double zoom, scroll_x, scroll_y;
    CElem::tPoint at;       /* world */
    int centre_x, centre_y; /* picture */
};

class Handles : public Primitives, public testing::WithParamInterface<HandleCase>
{
};

/* A handle: colour on px - 4 .. px + 3, a black frame around it from px - 5 to px + 4. */
guint32 handle_pixel(int x, int y, int cx, int cy)
{
    auto within = [&](int low, int high) {
        return x >= cx + low && x <= cx + high && y >= cy + low && y <= cy + high;
    };
    if (within(-4, 3))
        return handle.shown();
    return within(-5, 4) ? black : below;
}

TEST_P(Handles, AreTenPixelsSquareWithABlackFrame)
{
    const HandleCase &c = GetParam();
    set_view(c.zoom, c.scroll_x, c.scroll_y);

    draw_points(&c.at, 1, handle.red, handle.green, handle.blue);

    EXPECT_EQ(read_back_buffer().differences(
                  [&](int x, int y) { return handle_pixel(x, y, c.centre_x, c.centre_y); }),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Handles,
    testing::Values(HandleCase{"AtTheCornerOnlyTheInsidePartShows", 1.0, 0, 0, {0, 0}, 0, 0},
                    HandleCase{"ZoomedOutKeepTheirSize", 0.125, 0, 0, {160, 160}, 20, 20},
                    HandleCase{"ZoomedInKeepTheirSize", 8.0, 0, 0, {2.5, 2.5}, 20, 20},
                    HandleCase{"FollowTheScroll", 1.0, -3, 5, {27, 45}, 30, 40}),
    case_name<HandleCase>);

TEST_F(Primitives, EveryPointOfAnElementGetsAHandle)
{
    const CElem::tPoint points[] = {{10, 10}, {40, 20}};
    draw_points(points, 2, handle.red, handle.green, handle.blue);

    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(10, 10), handle.shown());
    EXPECT_EQ(picture.at(40, 20), handle.shown());
    EXPECT_EQ(picture.at(25, 15), below);
}

/* ---- shapes that draw nothing ---- */

struct NothingCase {
    const char *name;
    void (*draw)();
};

class DrawsNothing : public Primitives, public testing::WithParamInterface<NothingCase>
{
};

TEST_P(DrawsNothing, LeavesTheBufferAsItWas)
{
    GetParam().draw();
    EXPECT_EQ(read_back_buffer().differences([](int, int) { return below; }), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawsNothing,
                         testing::Values(NothingCase{"PolylineOfOnePoint",
                                                     [] {
                                                         polyline({{10, 10}});
                                                     }},
                                         NothingCase{"PolylineWithoutPoints", [] { polyline({}); }},
                                         NothingCase{"PolygonOfTwoPoints",
                                                     [] {
                                                         polygon({{10, 10}, {50, 50}}, 0);
                                                     }},
                                         NothingCase{"FilledPolygonOfTwoPoints",
                                                     [] {
                                                         polygon({{10, 10}, {50, 50}}, 1);
                                                     }},
                                         NothingCase{"HandlesOfNoPoints",
                                                     [] {
                                                         draw_points(nullptr, 0, handle.red,
                                                                     handle.green, handle.blue);
                                                     }}),
                         case_name<NothingCase>);

TEST(BeforeTheFirstConfigure, DrawingAndGridDrawNothingAndComplainNot)
{
    ASSERT_EQ(bbuf, nullptr);
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    const CElem::tPoint points[] = {{0, 0}, {10, 0}, {0, 10}};

    draw_grid();
    draw_points(points, 3, 0, 0, 0);
    polyline({{0, 0}, {10, 10}});
    polygon({{0, 0}, {10, 0}, {0, 10}}, 1);
    draw_rubber_band(0, 0, 10, 10);
    draw_caret({0, 0}, {0, 10}, {0, 0, 0});

    EXPECT_EQ(bbuf, nullptr);
}

/* ---- strokes and fills ---- */

/* Channels of two colours differ by at most this many levels. */
bool close_to(guint32 a, guint32 b, int levels)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > levels)
            return false;
    return true;
}

struct StrokeCase {
    const char *name;
    double zoom;
    int width;
};

class Strokes : public Primitives, public testing::WithParamInterface<StrokeCase>
{
};

/* A level line across the buffer at world y 16: full colour through its
 * middle, and the background a pixel beyond half its width on each side. */
TEST_P(Strokes, ALevelLineIsItsColourAtTheCentreAndLeavesTheRestAlone)
{
    const StrokeCase &c = GetParam();
    set_view(c.zoom, 0, 0);
    polyline({{-10, 16}, {200, 16}}, c.width);
    Picture picture = read_back_buffer();
    const double centre = 16 * c.zoom, half = c.width * c.zoom / 2;
    /* odd pixel widths lie on the pixel's centre, even ones on its corner */
    const double middle = std::fmod(c.width * c.zoom, 2) == 0 ? centre - 0.5 : centre;
    for (int x : {2, side / 2, side - 3}) {
        EXPECT_EQ(picture.at(x, int(middle)), outline.shown()) << "x " << x;
        int above = int(std::floor(middle - half - 1.5)),
            under = int(std::ceil(middle + half + 1.5));
        if (above >= 0) {
            EXPECT_EQ(picture.at(x, above), below) << "x " << x << ", y " << above;
        }
        if (under < side) {
            EXPECT_EQ(picture.at(x, under), below) << "x " << x << ", y " << under;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Strokes,
    testing::Values(StrokeCase{"Width1AtZoom1", 1, 1}, StrokeCase{"Width7AtZoom1", 1, 7},
                    StrokeCase{"Width20AtZoom1", 1, 20}, StrokeCase{"Width1AtZoom2", 2, 1},
                    StrokeCase{"Width7AtZoom2", 2, 7}, StrokeCase{"Width7AtZoomHalf", 0.5, 7}),
    case_name<StrokeCase>);

/* Its round ends cover most of the end pixels, antialiased. */
TEST_F(Primitives, AOnePixelLineAtZoom1CoversExactlyItsPixels)
{
    polyline({{10, 20}, {50, 20}});
    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.differences([&](int x, int y) {
        if (y == 20 && x > 10 && x < 50)
            return outline.shown();
        if (y == 20 && (x == 10 || x == 50))
            return picture.at(x, y);
        return below;
    }),
              "");
    for (int end : {10, 50})
        EXPECT_TRUE(close_to(picture.at(end, 20), outline.shown(), 40)) << "end " << end;
}

/* Where the fill should be it is the fill, unmixed; the rim is the outline. */
TEST_F(Primitives, FilledShapesPaintTheirInsideInTheFillColour)
{
    polygon({{8, 8}, {40, 8}, {40, 40}, {8, 40}}, 1, 3);
    draw_one(*styled<CElemEllipse>({{24, 52}, {34, 60}}, 1));
    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(24, 24), fill.shown());
    EXPECT_EQ(picture.at(10, 24), fill.shown()) << "just inside the three-pixel rim";
    /* cairo's stroker leaves a level or two of the fill in an edge it covers */
    EXPECT_TRUE(close_to(picture.at(8, 24), outline.shown(), 8));
    EXPECT_EQ(picture.at(24, 52), fill.shown()) << "the ellipse's centre";
    /* The curve bends within that pixel, so its one-pixel pen leaves a little of it uncovered. */
    EXPECT_TRUE(close_to(picture.at(34, 52), outline.shown(), 8)) << "the ellipse's right end";
    EXPECT_EQ(picture.at(37, 52), below);
}

/* Two squares, one inside the other and both the same way round: under even-odd the inner one
 * is a hole that shows what lies below, under nonzero it is filled. */
/* An empty filled path in the test's colours. */
std::unique_ptr<CElemPath> styled_path(FillRule rule)
{
    auto path = std::make_unique<CElemPath>();
    path->setFillRule(rule);
    path->fg = {outline.red, outline.green, outline.blue};
    path->bg = {fill.red, fill.green, fill.blue};
    path->width = 1;
    path->dash = CElem::DASH_SOLID;
    path->filled = 1;
    return path;
}

std::unique_ptr<CElemPath> square_with_inner_square(FillRule rule)
{
    auto path = styled_path(rule);
    for (double from : {8.0, 24.0}) {
        double to = 64 - from;
        path->moveTo({from, from});
        path->lineTo({to, from});
        path->lineTo({to, to});
        path->lineTo({from, to});
        path->close();
    }
    return path;
}

TEST_F(Primitives, APathFillsUnderItsFillRule)
{
    draw_one(*square_with_inner_square(FillRule::even_odd));
    Picture holed = read_back_buffer();
    EXPECT_EQ(holed.at(32, 32), below) << "the hole";
    EXPECT_EQ(holed.at(16, 32), fill.shown()) << "between the outlines";
    EXPECT_EQ(holed.at(4, 32), below) << "outside";
    make_back_buffer(side, side, below);
    draw_one(*square_with_inner_square(FillRule::nonzero));
    EXPECT_EQ(read_back_buffer().at(32, 32), fill.shown());
}

/* A curve bulges where its control points pull it, and its outline follows it there. */
TEST_F(Primitives, APathCurveIsDrawnAlongTheCurve)
{
    auto path = styled_path(FillRule::nonzero);
    path->width = 3; /* from y = 14.5 to 17.5 at the top: pixels 15 and 16 wholly */
    path->moveTo({8, 40});
    path->cubicTo({8, 8}, {56, 8}, {56, 40}); /* its top at y = 16 */
    draw_one(*path);
    Picture picture = read_back_buffer();
    EXPECT_TRUE(close_to(picture.at(32, 16), outline.shown(), 8)) << "the top of the curve";
    EXPECT_EQ(picture.at(32, 28), fill.shown()) << "under the curve";
    EXPECT_EQ(picture.at(32, 10), below) << "above it";
}

/* The starts of the runs of full outline colour along a row. */
std::vector<int> dash_starts(const Picture &picture, int y)
{
    std::vector<int> starts;
    for (int x = 1; x < picture.width(); x++)
        if (picture.at(x, y) == outline.shown() && picture.at(x - 1, y) != outline.shown())
            starts.push_back(x);
    return starts;
}

/* Dashes are 4 on, 4 off world units, so their period doubles with the zoom. */
TEST_F(Primitives, DashesAreWorldUnitsLongAndDoubleAtZoom2)
{
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        set_view(z, 0, 0);
        make_back_buffer(side, side, below);
        polyline({{0, 10}, {100, 10}}, 1, 0);
        std::vector<int> starts = dash_starts(read_back_buffer(), int(10 * z) - (z == 2 ? 1 : 0));
        ASSERT_GE(starts.size(), 3u);
        for (size_t i = 1; i < starts.size(); i++)
            EXPECT_EQ(starts[i] - starts[i - 1], 8 * z);
    }
}

/* ---- elements in order ---- */

/* A picked element's handles lie over it and under the elements drawn after it. */
TEST_F(Primitives, HandlesFollowTheirElementInTheDrawingOrder)
{
    auto picked = styled<CElemLines>({{20, 20}, {40, 20}});
    picked->selected = 1;
    auto over = styled<CElemPolygon>({{30, 10}, {60, 10}, {60, 30}, {30, 30}}, 1);
    auto hidden = styled<CElemLines>({{5, 50}, {60, 50}});
    hidden->visible = 0;
    auto lone_point = styled<CElemLines>({{5, 58}});
    draw_elements({picked.get(), over.get(), hidden.get(), lone_point.get()});
    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(20, 20), rgb8(10000, 55000, 10000)) << "the handle over the line";
    EXPECT_EQ(picture.at(40, 20), fill.shown()) << "the polygon over the other handle";
    EXPECT_EQ(picture.at(30, 50), below) << "an invisible element";
    EXPECT_EQ(picture.at(5, 58), below) << "a polyline of one point";
}

/* ---- the canvas against the PNG export ---- */

/* A PNG's pixels, decoded by the toolkit. */
Picture decode_png(const std::string &bytes)
{
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar *>(bytes.data()), bytes.size(),
                            nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf *pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    g_object_unref(loader);
    return Picture(pixbuf);
}

/* Every kind, filled and not, solid and dashed, widths 1, 7 and 20, texts, turned shapes. */
std::vector<std::unique_ptr<CElem>> every_kind()
{
    std::vector<std::unique_ptr<CElem>> drawing;
    drawing.push_back(styled<CElemLines>({{20, 20}, {120, 30}, {60, 90}}, 0, 1, 1));
    drawing.push_back(styled<CElemLines>({{140, 20}, {240, 20}, {240, 90}}, 0, 7, 0));
    drawing.push_back(styled<CElemPolygon>({{30, 120}, {130, 110}, {90, 190}}, 1, 20, 1));
    drawing.push_back(
        styled<CElemPolygon>({{150, 110}, {250, 110}, {250, 190}, {150, 190}}, 0, 1, 0));
    drawing.push_back(styled<CElemEllipse>({{80, 250}, {130, 220}}, 1, 7, 0));
    drawing.push_back(styled<CElemEllipse>({{200, 250}, {230, 280}}, 0, 1, 1));
    auto text = std::make_unique<CElemText>(30, 300);
    text->setText("Pentari\nzwei Zeilen");
    text->fg = {outline.red, outline.green, outline.blue};
    text->bg = {fill.red, fill.green, fill.blue};
    text->filled = 1;
    drawing.push_back(std::move(text));
    /* Turned ones: an ellipse reaching out of its upright box, a text standing up. */
    auto turned_ellipse = styled<CElemEllipse>({{330, 100}, {390, 115}}, 1, 3, 1);
    static_cast<CElemEllipse &>(*turned_ellipse).setAngle(-60);
    drawing.push_back(std::move(turned_ellipse));
    auto turned_text = std::make_unique<CElemText>(420, 300);
    turned_text->setText("aufrecht");
    turned_text->fg = {outline.red, outline.green, outline.blue};
    turned_text->setAngle(-90);
    drawing.push_back(std::move(turned_text));
    return drawing;
}

class CanvasAgainstExport : public BackBufferTest, public testing::WithParamInterface<double>
{
};

/*
 * The canvas at a zoom, scrolled to the export's page, with a white
 * background and no grid, against the PNG export at the same scale: both go
 * through one renderer, so every channel of every pixel agrees within 2
 * levels (the tolerance covers rounding in the PNG round trip).
 */
TEST_P(CanvasAgainstExport, ShowsThePixelsOfThePngAtTheSameScale)
{
    const double scale = GetParam();
    std::vector<std::unique_ptr<CElem>> drawing = every_kind();
    std::vector<CElem *> list;
    for (auto &elem : drawing)
        list.push_back(elem.get());
    std::string png, why;
    ASSERT_TRUE(export_render(list, ExportFormat::png, scale, &png, &why)) << why;
    Picture exported = decode_png(png);
    ExportBox box = export_box(list);

    set_view(scale, box.x0, box.y0);
    make_back_buffer(exported.width(), exported.height(), rgb8(65535, 65535, 65535));
    draw_elements(list);
    Picture canvas = read_back_buffer();

    int differing = 0, inked = 0;
    for (int y = 0; y < canvas.height(); y++)
        for (int x = 0; x < canvas.width(); x++) {
            differing += !close_to(canvas.at(x, y), exported.at(x, y), 2);
            inked += exported.at(x, y) != rgb8(65535, 65535, 65535);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, canvas.width() * canvas.height() / 50) << "the drawing shows";
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasAgainstExport, testing::Values(1.0, 2.0, 0.5),
                         [](const testing::TestParamInfo<double> &zoom_case) {
                             return zoom_case.param == 1   ? "Zoom1"
                                    : zoom_case.param == 2 ? "Zoom2"
                                                           : "ZoomHalf";
                         });

} // namespace
