// The Popper pops the first ordinary block it meets.
#include <gtest/gtest.h>

#include <string>

#include "action/popper.h"
#include "action_fixture.h"

class PopperTest : public ActionTest {};

TEST_F(PopperTest, PopperPopsTheFirstOrdinaryBlockOnly) {
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"A.B", "A.."},
        {"AB", "A."},
        {"A.c", "A.c"},  // a super block stays
        {"", ""},        // an empty row: nothing
    };
    for (const Case& c : cases) {
        SetUp();
        set_row(9, c.before);
        set_row(8, "DDDD");
        set_row(10, "DDDD");
        enter_at_row(9);
        EXPECT_EQ(run_popper(), -1);
        const std::string after = c.after;
        EXPECT_EQ(row_text(9, 4), after + std::string(4 - after.size(), '.')) << c.before;
        EXPECT_EQ(row_text(8, 4), "DDDD");
        EXPECT_EQ(row_text(10, 4), "DDDD");
        TearDown();
    }
}
