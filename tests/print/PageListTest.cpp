// The page store's list: finding a place and the highest page and bar index, also after
// records were moved.
#include "print/PrintKw.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace kw {
namespace {

TPageList listOf(std::initializer_list<std::pair<int, int>> places) {
    TPageList list;
    for (const auto& [page, bar] : places) {
        auto record = std::make_unique<TPageInfo>();
        record->PageIndex = page;
        record->BarIndex = bar;
        list.Add(std::move(record));
    }
    return list;
}

TEST(PageListTest, HighestIndicesOfTheRecordsAdded) {
    EXPECT_EQ(listOf({}).HighestPageIndex(), -1);
    EXPECT_EQ(listOf({}).HighestBarIndex(), -1);
    const TPageList list = listOf({{0, 0}, {1, 0}, {0, 2}, {3, 1}, {2, 2}});
    EXPECT_EQ(list.HighestPageIndex(), 3);
    EXPECT_EQ(list.HighestBarIndex(), 2);
}

TEST(PageListTest, ClearForgetsTheHighestIndices) {
    TPageList list = listOf({{4, 5}});
    list.Clear();
    EXPECT_EQ(list.HighestPageIndex(), -1);
    EXPECT_EQ(list.HighestBarIndex(), -1);
}

struct MoveCase {
    const char* what;
    int record; // which record moves
    int page;
    int bar;
    int highestPage;
    int highestBar;
};

// Records (0,0) (1,0) (2,1) (2,0); one of them is moved after it was added.
TEST(PageListTest, MovedRecordsAreSeen) {
    const MoveCase cases[] = {
        {"the highest page moves down", 2, 0, 1, 2, 1},
        {"the highest page and bar move down", 2, 1, 0, 2, 0},
        {"the highest page moves up", 2, 7, 1, 7, 1},
        {"the highest bar moves up", 2, 2, 4, 2, 4},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TPageList list = listOf({{0, 0}, {1, 0}, {2, 1}, {2, 0}});
        ASSERT_EQ(list.HighestPageIndex(), 2);
        list[c.record]->PageIndex = c.page;
        list[c.record]->BarIndex = c.bar;
        EXPECT_EQ(list.HighestPageIndex(), c.highestPage);
        EXPECT_EQ(list.HighestBarIndex(), c.highestBar);
    }
}

// Another record moved past the highest index is seen once Find has met the move.
TEST(PageListTest, MoveFoundByFindIsSeen) {
    const TPageList list = listOf({{0, 0}, {1, 0}, {2, 0}});
    list[0]->PageIndex = 9;
    list[0]->BarIndex = 3;
    EXPECT_EQ(list.Find(0, 0), nullptr);
    EXPECT_EQ(list.HighestPageIndex(), 9);
    EXPECT_EQ(list.HighestBarIndex(), 3);
}

} // namespace
} // namespace kw
