/*
 * A failed operator new anywhere, inside a standard container too, ends the
 * program through error() with its message and status 3, not with an
 * uncaught std::bad_alloc.
 *
 * This binary's operator new can be told to fail as the standard one does
 * when memory runs out: it calls the installed new handler, and throws
 * std::bad_alloc when there is none.  Otherwise it hands over to the
 * operator new it replaces (the sanitizer's in the sanitizer build).
 */
#include <cstdint>
#include <dlfcn.h>
#include <new>
#include <string>

#include "canvas_input.h"
#include "editor_window.h"

namespace
{

bool refuse_every_allocation = false; /* set only inside a death test's child */
std::size_t refused_size = 0;         /* 0: none */

void *forward_to_replaced_new(std::size_t size)
{
    using OperatorNew = void *(*)(std::size_t);
    static OperatorNew replaced = reinterpret_cast<OperatorNew>(dlsym(RTLD_NEXT, "_Znwm"));
    return replaced(size);
}

} // namespace

void *operator new(std::size_t size)
{
    if (!refuse_every_allocation && size != refused_size)
        return forward_to_replaced_new(size);
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
        throw std::bad_alloc();
    handler();
    return forward_to_replaced_new(size); /* the handler made room */
}

namespace
{

/* The sanitizer may speak before error() does, and its leak check after it. */
const std::string fatal_line =
    "(^|\n)error: operator new couln't be satisfied in file: main, line: [0-9]+\n";

class AllocationFailure : public EditorWindow
{
};

TEST_F(AllocationFailure, in_adding_an_element_to_the_drawing)
{
    ASSERT_EQ(elems.capacity(), 0u) << "the first element makes the list allocate";
    choose_tool(1);
    EXPECT_EXIT(
        {
            install_allocation_failure_handler();
            refused_size = sizeof(CElem *);
            click(10, 10);
        },
        testing::ExitedWithCode(3), fatal_line);
}

TEST_F(AllocationFailure, in_clipping_a_far_polygon)
{
    CElemPolygon far(0);
    far.addPoint(0, -4e6, 10);
    far.addPoint(0, 200, 10);
    far.addPoint(0, 200, 200);
    far.filled = 1;
    const std::vector<CElem *> list = {&far};
    EXPECT_EXIT(
        {
            install_allocation_failure_handler();
            refuse_every_allocation = true;
            draw_elements(list);
        },
        testing::ExitedWithCode(3), fatal_line);
}

/* The window keeps its named widgets in a std::map while it is built. */
TEST(AllocationFailureAtStart, in_building_the_main_window)
{
    add_pixmap_directory("./res");
    EXPECT_EXIT(
        {
            install_allocation_failure_handler();
            refuse_every_allocation = true;
            create_main_window();
        },
        testing::ExitedWithCode(3), fatal_line);
}

} // namespace
