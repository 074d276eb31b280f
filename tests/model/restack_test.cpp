/* The stacking commands, select all and copy over an element list. */
#include <string>

#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

/* A drawing of elements named by letters; upper case ones are picked.  The
 * first letter is the bottom of the stacking order. */
struct Named : Drawing {
    explicit Named(const std::string &letters)
    {
        // Each letter becomes an element with one point, whose x is the code of the lower case
        // letter: "aB" gives x 97, unpicked, and x 98, picked. The letter itself goes into
        // reserved with its case, so letters() can still tell the elements apart after a command
        // has moved them.
        for (char letter : letters) {
            CElem &elem = add(Kind::lines, {{double(tolower(letter)), 0}}, 0, isupper(letter) != 0);
            elem.reserved = uint32_t(letter);
        }
    }
    std::string letters() const
    {
        std::string order;
        for (const CElem *elem : list)
            order.push_back(char(elem->reserved));
        return order;
    }
};

TEST(Restack, EachCommandKeepsThePickedAndTheOthersInTheirOrder)
{
    struct Case {
        const char *before;
        int (*command)(std::vector<CElem *> &);
        const char *after;
        bool changed;
    };
    // In "aBcDe" one step up carries B over c and D over e, giving "acBeD"; one step down carries
    // them under a and c, giving "BaDce".
    const Case cases[] = {
        {"aBcDe", CElem::raiseElemsToTop, "aceBD", true},
        {"aBcDe", CElem::lowerElemsToBottom, "BDace", true},
        {"aBcDe", CElem::raiseElems, "acBeD", true},
        {"aBcDe", CElem::lowerElems, "BaDce", true},
        {"aBCde", CElem::raiseElems, "adBCe", true},  /* a run climbs past one element */
        {"abcDE", CElem::raiseElems, "abcDE", false}, /* already on top */
        {"ABcde", CElem::lowerElems, "ABcde", false},
        {"abcDE", CElem::raiseElemsToTop, "abcDE", false},
        {"Abcde", CElem::lowerElemsToBottom, "Abcde", false},
        {"abc", CElem::raiseElems, "abc", false}, /* nothing picked */
        {"", CElem::lowerElems, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        Named drawing(c.before);
        int result = c.command(drawing.list);
        EXPECT_EQ(drawing.letters(), c.after);
        // The commands report whether the order changed, so any nonzero result counts as true.
        EXPECT_EQ(result != 0, c.changed);
    }
}

TEST(Restack, SelectAllPicksEveryVisibleElement)
{
    Named drawing("aBc");
    drawing.list[2]->visible = 0;
    // The result counts B, which was picked already, as well as a; c is hidden, so it is neither
    // counted nor picked.
    EXPECT_EQ(CElem::selectAllElems(drawing.list), 2);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, true, false}));
}

TEST(Restack, CopiesOfThePickedAreEqualFieldByField)
{
    Drawing drawing;
    drawing.add(Kind::ellipse, {{1, 2}, {3, 4}}, 5, true).width = 7;
    drawing.add(Kind::polygon, {{1, 2}}, 0, false);
    drawing.add(Kind::lines, {{8, 9}, {10, 11}, {12, 13}}, 0, true).fg = {1, 2, 3};
    Drawing copies;
    EXPECT_EQ(CElem::copyElems(drawing.list, copies.list), 2);
    ASSERT_EQ(copies.list.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        // The picked elements stand at 0 and 2, so copy i belongs to original i * 2.
        const CElem &original = *drawing.list[i * 2], &copy = *copies.list[i];
        int a = 0, b = 0;
        unsigned char *sa = original.save(&a), *sb = copy.save(&b);
        // The lengths are passed because the snapshots contain zero bytes, which would end a C
        // string early.
        EXPECT_EQ(std::string((char *)sa, size_t(a)), std::string((char *)sb, size_t(b)));
        free(sa);
        free(sb);
        EXPECT_NE(&original, &copy);
    }
    // The ellipse's group, 5, is the largest; the other two have 0.
    EXPECT_EQ(CElem::largestGroup(drawing.list), 5);
}

} // namespace
