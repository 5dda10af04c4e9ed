// The heap that a table holds while its cells are stored over and dropped, read through the
// counting allocation hooks: replaced and dropped texts give their room back, so that it
// follows the texts held, not every text ever stored.
#include "support/allocation/AllocationHooks.h"

#include <qkhost/QVTableEx.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace test_support;

constexpr int kStores = 200000;
const std::string kText(100, 't');    // 200,000 of them: 20 MB
const std::string kLong(20000, 'l');  // longer than the blocks of short texts share

// The table reads a text it is given only to copy it.
void store(QVTableEx& table, unsigned long row, unsigned long col, const std::string& text)
{
    table.storeValueRowCol(row, col, const_cast<char*>(text.c_str()));
}

struct Case {
    const char* name;
    std::function<void(QVTableEx&)> run;
    size_t mostPeak;  // above the heap held before the table was made
    size_t mostHeld;  // after run, the table still alive
};

const Case kCases[] = {
    {"one cell stored again and again",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores; ++i) store(t, 0, 0, kText);
     },
     256 * 1024, 256 * 1024},
    {"then cut to no rows",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores; ++i) store(t, 0, 0, kText);
         t.storeRowCount(0);
     },
     256 * 1024, 128 * 1024},
    {"a cell out of order stored again and again",
     [](QVTableEx& t) {
         store(t, 9, 9, "last");
         for (int i = 0; i < kStores; ++i) store(t, 0, 0, kText);
     },
     256 * 1024, 256 * 1024},
    {"rows stored in order, then cut to no rows",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores; ++i) store(t, static_cast<unsigned long>(i), 0, kText);
         t.storeRowCount(0);
     },
     28 * 1000 * 1000, 7 * 1000 * 1000},  // the cells' array (6.3 MB) keeps its room
    {"columns stored, then cut to no columns",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores; ++i) store(t, 0, static_cast<unsigned long>(i), kText);
         t.storeColCount(0);
     },
     28 * 1000 * 1000, 7 * 1000 * 1000},
    {"an out-of-order cell stored over past the last ordered one",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores / 100; ++i) {
             store(t, 5, 0, "ordered");
             store(t, 1, 0, kText);  // out of order
             t.storeRowCount(2);     // drops (5, 0): (1, 0) is past the last
             store(t, 1, 0, kText);
             t.storeRowCount(0);
         }
     },
     256 * 1024, 128 * 1024},
    {"a long text stored again and again",
     [](QVTableEx& t) {
         for (int i = 0; i < kStores / 100; ++i) store(t, 0, 0, kLong);
     },
     256 * 1024, 256 * 1024},
};

TEST(QVTableExMemory, ReplacedAndDroppedTextsGiveTheirRoomBack)
{
    for (const Case& c : kCases) {
        resetHeapPeak();
        const size_t before = heapInUse();
        auto table = std::make_unique<QVTableEx>();
        c.run(*table);
        const size_t peak = heapPeak() - before;
        const size_t held = heapInUse() - before;
        table.reset();
        std::printf("%-60s peak %9zu bytes, held %9zu\n", c.name, peak, held);
        EXPECT_LE(peak, c.mostPeak) << c.name;
        EXPECT_LE(held, c.mostHeld) << c.name;
        EXPECT_EQ(heapInUse(), before) << c.name;
    }
}

}  // namespace
