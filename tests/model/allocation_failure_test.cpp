/*
 * Every allocation of the element model that can fail ends the program
 * through error() with the module "CElem" and the line of its site.
 *
 * A failing new is produced by refusing the nothrow operator new of this
 * binary; a failing malloc by asking for an impossible size (an npoints far
 * beyond the list) under a limit on the address space, or, in the sanitizer
 * build, the sanitizer allocator's size limit.
 */
#include <functional>
#include <new>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "model_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define PENTARI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENTARI_ASAN 1
#endif
#endif

#ifdef PENTARI_ASAN
/* Impossible sizes come back as null, as from the plain allocator. */
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=4096";
}
/* The sanitizer warns of the refused size before error() speaks. */
const char LINE_START[] = "(^|\n)";
#else
const char LINE_START[] = "^";
#endif

namespace
{

bool refuse_nothrow_new = false; /* set only inside a death test's child */

} // namespace

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (refuse_nothrow_new)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    if (refuse_nothrow_new)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

namespace
{

/* Keeps the address space small enough for the impossible size to fail. */
void limit_address_space()
{
#ifndef PENTARI_ASAN
    struct rlimit limit = {8ul << 30, 8ul << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

/* An element whose npoints claims far more points than its list holds. */
void claim_impossible_size(CElem &elem)
{
    elem.addPoint(0, 1, 1);
    elem.npoints = 0xffffffffu;
    limit_address_space();
}

std::string expected_line(const char *message, int line)
{
    return std::string(LINE_START) + "error: " + message +
           " in file: CElem, line: " + std::to_string(line) + "\n$";
}

TEST(AllocationFailure, FailedNewEndsTheProgramNamingItsSite)
{
    struct Case {
        const char *what;
        int line;
        std::function<void()> run;
    } cases[] = {
        {"addPoint", 45,
         [] {
             CElemLines elem(0);
             refuse_nothrow_new = true;
             elem.addPoint(0, 1, 1);
         }},
        {"allocPoints", 154,
         [] {
             refuse_nothrow_new = true;
             CElemPolygon elem(3);
         }},
        {"polyline handles", 437,
         [] {
             std::unique_ptr<CElem> elem = make_elem(Kind::lines, {{1, 1}});
             unsigned count;
             refuse_nothrow_new = true;
             delete[] elem->boundary(&count);
         }},
        {"ellipse handles", 540,
         [] {
             std::unique_ptr<CElem> elem = make_elem(Kind::ellipse, {{1, 1}, {2, 2}});
             unsigned count;
             refuse_nothrow_new = true;
             delete[] elem->boundary(&count);
         }},
        {"polygon handles", 661,
         [] {
             std::unique_ptr<CElem> elem = make_elem(Kind::polygon, {{1, 1}});
             unsigned count;
             refuse_nothrow_new = true;
             delete[] elem->boundary(&count);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(3),
                    expected_line("operator new couln't be satisfied", c.line));
    }
}

TEST(AllocationFailure, FailedMallocEndsTheProgramNamingItsSite)
{
    struct Case {
        const char *what;
        int line;
        std::function<void()> run;
    } cases[] = {
        {"snapshot", 122,
         [] {
             CElemLines elem(0);
             claim_impossible_size(elem);
             int length;
             free(elem.save(&length));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(3),
                    expected_line("malloc\\(\\) couln't be satisfied", c.line));
    }
}

} // namespace
