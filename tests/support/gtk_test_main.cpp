/* Test entry for everything that needs the real toolkit and an X display. */
#include <cstdio>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    /* Listing the tests happens at discovery and needs no display. */
    if (!testing::GTEST_FLAG(list_tests)) {
        gtk_set_locale();
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "these tests need an X display (run them through make test)\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
