/*
 * The canvas drawn in parallel bands: whatever the number of threads, the
 * back buffer holds the pixels that one thread drawing it whole gives, also
 * where shapes, dashes, handles and texts cross from band to band.  cairo
 * cuts an antialiased edge where it enters a band and places it there anew
 * in its fixed-point units, so a few pixels along band edges may differ by
 * one level of a channel; nothing may differ by more.
 */
#include <random>

#include "model/CElemText.h"
#include "files/svg_read.h"
#include "editor_window.h"
#include "full_redraw_reference.h"
#include "picture/bands.h"

namespace
{

tColor random_colour(std::mt19937 &random)
{
    std::uniform_int_distribution<int> channel(0, 65535);
    return {uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random))};
}

/* Elements that librsvg draws, across several bands: each band uses their handles. */
void add_kept_elements()
{
    const char svg[] =
        "<svg xmlns='http://www.w3.org/2000/svg'><filter id='b'><feGaussianBlur "
        "stdDeviation='3'/></filter><circle cx='200' cy='150' r='120' fill='teal' "
        "filter='url(#b)'/><clipPath id='c'><rect width='55' height='900'/></clipPath><rect "
        "x='40' y='20' width='30' height='400' fill='navy' clip-path='url(#c)'/></svg>";
    std::vector<CElem *> kept;
    ASSERT_TRUE(svg_read(svg, sizeof svg - 1, kept).ok);
    ASSERT_EQ(kept.size(), 2u);
    elems.insert(elems.end(), kept.begin(), kept.end());
}

/* Overlapping shapes of every kind and style over the canvas, some picked, texts, and
 * elements kept as SVG. */
void make_drawing()
{
    std::mt19937 random(29);
    std::uniform_real_distribution<double> x(0, can_width), y(0, can_height), spread(-150, 150);
    for (int i = 0; i < 90; i++) {
        CElem *elem;
        if (i % 9 == 4) {
            auto *text = new CElemText(x(random), y(random));
            text->setText("bands\nof the canvas");
            text->setFontFromString(i % 2 ? "Sans 20" : "Serif Italic 34");
            text->filled = i % 4 == 0;
            elem = text;
        } else {
            elem = i % 3 == 0   ? static_cast<CElem *>(new CElemLines(0))
                   : i % 3 == 1 ? static_cast<CElem *>(new CElemPolygon(0))
                                : static_cast<CElem *>(new CElemEllipse());
            double cx = x(random), cy = y(random);
            for (int p = i % 3 == 2 ? 2 : 2 + i % 5; p > 0; p--)
                elem->addPoint(0, cx + spread(random), cy + spread(random));
            elem->width = i % 4 == 0 ? 1 + i % 11 : 1;
            elem->dash = i % 5 != 0 ? CElem::DASH_SOLID : CElem::DASH_DASHED;
            elem->filled = i % 2;
        }
        elem->fg = random_colour(random);
        elem->bg = random_colour(random);
        elem->selected = i % 7 == 0;
        elems.push_back(elem);
    }
    elems[10]->addPoint(0, -3e5, 4e5); /* far beyond every band */
    add_kept_elements();
}

/* A colour that no drawing leaves, so that a row no band draws shows. */
void fill_with_magenta()
{
    cairo_t *cr = cairo_create(bbuf);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

std::vector<guint8> full_redraw_with_threads(unsigned threads)
{
    fill_with_magenta();
    bands_set_threads(threads);
    draw_grid();
    redraw_elements();
    bands_set_threads(0);
    return rgb_pixels(bbuf);
}

class Bands : public EditorWindow, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(Bands, give_the_pixels_of_one_thread)
{
    zoom = 1.5;
    scroll[0] = -20.25;
    scroll[1] = 13;
    make_drawing();
    std::vector<guint8> whole = full_redraw_with_threads(1);
    EXPECT_EQ(pixel_differences(full_redraw_with_threads(GetParam()), whole, 1), "");
}

/* Shapes of several kinds and styles, with handles and a text, within (60, 70) to (320, 330). */
void make_small_drawing()
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> at(110, 280), spread(-40, 40);
    for (int i = 0; i < 12; i++) {
        CElem *elem = i % 3 == 0   ? static_cast<CElem *>(new CElemLines(0))
                      : i % 3 == 1 ? static_cast<CElem *>(new CElemPolygon(0))
                                   : static_cast<CElem *>(new CElemEllipse());
        double cx = at(random), cy = at(random);
        for (int p = i % 3 == 2 ? 2 : 3 + i % 2; p > 0; p--)
            elem->addPoint(0, cx + spread(random), cy + spread(random));
        elem->width = 1 + i % 5;
        elem->dash = i % 4 == 0 ? CElem::DASH_DASHED : CElem::DASH_SOLID;
        elem->filled = i % 2;
        elem->fg = random_colour(random);
        elem->bg = random_colour(random);
        elem->selected = i % 5 == 0;
        elems.push_back(elem);
    }
    auto *text = new CElemText(120, 200);
    text->setText("within");
    elems.push_back(text);
}

/* Within an area, the bands draw there what the whole drawing has there, and nothing
 * outside it: so a reshaping drag redraws only its damaged area. */
TEST_P(Bands, within_an_area_draw_there_only)
{
    make_small_drawing();
    std::vector<guint8> whole = full_redraw_with_threads(1);
    const cairo_rectangle_int_t area = {37, 45, 301, can_height - 90};
    fill_with_magenta();
    bands_set_threads(GetParam());
    RenderView view = canvas_view();
    draw_in_bands_within(bbuf, area, [&](cairo_t *cr) {
        draw_grid_into(cr);
        render_elements(cr, elems, 0, elems.size(), view, true);
    });
    bands_set_threads(0);
    std::vector<guint8> expected = whole;
    for (int y = 0; y < can_height; y++)
        for (int x = 0; x < can_width; x++) {
            bool inside =
                x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            if (!inside) {
                guint8 *pixel = &expected[(size_t(y) * can_width + x) * 3];
                pixel[0] = 255, pixel[1] = 0, pixel[2] = 255;
            }
        }
    EXPECT_EQ(pixel_differences(rgb_pixels(bbuf), expected, 1), "");
}

/* Two bands, an uneven number, and more threads than the canvas has bands of rows. */
INSTANTIATE_TEST_SUITE_P(Threads, Bands, ::testing::Values(2u, 7u, 1000u));

} // namespace
