/*
 * Tests JunkList, a list of rows numbered from 1 that each hold the path bytes, a root length, a
 * size and a tick, plus one selected position where 0 means none. An attached observer is told of
 * appends, per-row changes, selection, clearing and removal. The tests cover removing by
 * predicate, how positions and state survive it, out-of-range access, and a million rows.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "junklist/junk_list.h"

namespace sweepwise {
namespace {

// Records each callback as a string in call order, so a test can compare the exact sequence of
// events.
struct RecordingObserver : JunkListObserver {
    std::vector<std::string> events;
    void junkRowsAppended(int count) override {
        events.push_back("appended " + std::to_string(count));
    }
    void junkRowChanged(int position) override {
        events.push_back("changed " + std::to_string(position));
    }
    void junkSelectionChanged(int position) override {
        events.push_back("selected " + std::to_string(position));
    }
    void junkListCleared() override { events.push_back("cleared"); }
    void junkRowsRemoved() override { events.push_back("removed"); }
};

// Five rows with root length 3 and size 10 are made, row 4 (/t/d) is ticked and row 5 is selected.
// The observer is attached only after this setup, so it sees only what removal sends. Removing
// rows 1 and 3 (/k/) moves /t/b to 1, /t/d to 2 with its tick, and /t/e to 3 with the selection.
TEST(JunkListTest, RemovedRowsLeaveTheOthersInOrderWithTheirSizesTicksAndSelection) {
    JunkList list;
    for (const char* path : {"/k/a", "/t/b", "/k/c", "/t/d", "/t/e"}) {
        list.setSize(list.append(path, 3), 10);
    }
    list.setChecked(4, true);
    list.setSelected(5);
    RecordingObserver observer;
    list.setObserver(&observer);

    EXPECT_EQ(
        list.removeRows([](std::string_view path, std::size_t) { return path.starts_with("/k/"); }),
        2);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.path(1), "/t/b");
    EXPECT_EQ(list.path(2), "/t/d");
    EXPECT_EQ(list.path(3), "/t/e");
    EXPECT_EQ(list.rootLength(3), 3u);
    EXPECT_EQ(list.size(2), 10);
    EXPECT_FALSE(list.checked(1));
    EXPECT_TRUE(list.checked(2));
    EXPECT_EQ(list.selected(), 3);
    // One removal call gives a single "removed" event, with no event for each row or for the moved
    // selection.
    EXPECT_EQ(observer.events, std::vector<std::string>{"removed"});

    // Nothing picked: nothing changes and nobody is told.
    EXPECT_EQ(list.removeRows([](std::string_view, std::size_t) { return false; }), 0);
    // Still one event: a removal that takes no row tells the observer nothing.
    EXPECT_EQ(observer.events.size(), 1u);
    // The selected row itself gone: no row is selected.
    EXPECT_EQ(list.removeRows([](std::string_view path, std::size_t) { return path == "/t/e"; }),
              1);
    EXPECT_EQ(list.selected(), 0);
    // Only two rows are left, so position 3 is now out of range.
    EXPECT_THROW(list.path(3), std::out_of_range);
}

// append returns the new row's position. Paths are kept byte for byte, including non-UTF-8 bytes
// and an empty path. Every call sends one event, and both setSize and setChecked report "changed"
// with the row.
TEST(JunkListTest, RowsKeepTheirOrderPathBytesSizeAndTick) {
    JunkList list;
    RecordingObserver observer;
    list.setObserver(&observer);

    EXPECT_EQ(list.append("/t/a.tmp"), 1);
    EXPECT_EQ(list.append("/t/\xff\xfe.tmp"), 2);
    EXPECT_EQ(list.append(""), 3);
    list.setSelected(2);
    // 5 << 30 is 5368709120, which does not fit in 32 bits.
    list.setSize(2, std::int64_t{5} << 30);
    list.setChecked(1, true);

    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.path(1), "/t/a.tmp");
    EXPECT_EQ(list.path(2), "/t/\xff\xfe.tmp");
    EXPECT_EQ(list.path(3), "");
    // A row that was never sized reads kNoSize.
    EXPECT_EQ(list.size(1), JunkList::kNoSize);
    EXPECT_EQ(list.size(2), std::int64_t{5} << 30);
    EXPECT_TRUE(list.checked(1));
    EXPECT_FALSE(list.checked(2));
    EXPECT_EQ(list.selected(), 2);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"appended 1", "appended 2", "appended 3",
                                                         "selected 2", "changed 2", "changed 1"}));

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(observer.events.back(), "cleared");
    // After clear the numbering starts at 1 again, and the new row does not inherit the old row
    // 1's tick.
    EXPECT_EQ(list.append("/again"), 1);
    EXPECT_EQ(list.path(1), "/again");
    EXPECT_FALSE(list.checked(1));
}

// Positions 0, -1 and one past the count throw for reading, ticking and selecting. setSelected(0)
// throws even though selected() reports 0 when nothing is selected.
TEST(JunkListTest, RowsThatAreGoneCannotBeRead) {
    JunkList list;
    list.append("/a");
    for (int position : {0, -1, 2}) {
        EXPECT_THROW(list.path(position), std::out_of_range) << position;
        EXPECT_THROW(list.setChecked(position, true), std::out_of_range) << position;
        EXPECT_THROW(list.setSelected(position), std::out_of_range) << position;
    }
    list.clear();
    EXPECT_THROW(list.checked(1), std::out_of_range);
}

TEST(JunkListTest, AMillionRowsOfMixedLengthsStayIntact) {
    JunkList list;
    const std::string longPath(600 * 1024, 'x');  // longer than a shared arena block holds
    auto pathOf = [&](int i) {
        // Rows 250000, 500000, 750000 and 1000000 get the long path. The others vary in folder and
        // length through i % 97 and i % 41.
        if (i % 250'000 == 0) {
            return longPath + std::to_string(i);
        }
        return "/drive/folder " + std::to_string(i % 97) + "/" + std::string(i % 41, 'n') +
               std::to_string(i) + ".tmp";
    };
    constexpr int kRows = 1'000'000;
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(list.append(pathOf(i)), i);
        list.setSize(i, i);
    }
    ASSERT_EQ(list.count(), kRows);
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(list.path(i), pathOf(i)) << i;
        ASSERT_EQ(list.size(i), i);
    }
    list.setChecked(kRows, true);
    EXPECT_TRUE(list.checked(kRows));
    // Ticking the last row leaves a row it never touched unticked.
    EXPECT_FALSE(list.checked(32'768));
}

}  // namespace
}  // namespace sweepwise
