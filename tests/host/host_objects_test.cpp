#include <qkhost/DorvexUtil.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKStatus.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include "soap/rules/HostArgument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Read = ReadingExtension;

// Counts its own destruction, so that tests see who deletes what.
struct Tracked : QKObject {
    explicit Tracked(int& deaths) : mDeaths(deaths) {}
    // Overrides a virtual destructor, so it runs even when a container deletes the object through
    // a QKObject pointer.
    ~Tracked() override { ++mDeaths; }
    int& mDeaths;
};

TEST(QKStringTest, ComparesAndFormatsFromItsOwnText)
{
    QKString s("abc");
    EXPECT_EQ(s.compare(hostArgument("abc"), false), 0);
    EXPECT_NE(s.compare(hostArgument("abcd"), false), 0);
    EXPECT_EQ(s.compareNoCase(hostArgument("ABC"), false), 0);
    EXPECT_NE(s.compareNoCase(hostArgument("AB"), false), 0);
    s.format(hostArgument("%s\n%s"), s.getChar(), "next");
    EXPECT_STREQ(s.getChar(), "abc\nnext");
    EXPECT_TRUE(QKString().isEmpty(false));
    EXPECT_TRUE(QKString(static_cast<const char*>(nullptr)).isEmpty(false));
}

TEST(QKListObTest, WalksWithItsOwnCursorAndOwnsEntries)
{
    int deaths = 0;
    {
        QKListOb list(true, false, false);
        list.add(new QKString("a"));
        list.add(nullptr);
        list.add(new Tracked(deaths));
        EXPECT_EQ(list.getSize(), 3);
        list.initPosition(nullptr);
        EXPECT_STREQ(static_cast<QKString*>(list.getNext(nullptr))->getChar(), "a");
        EXPECT_EQ(list.getNext(nullptr), nullptr);  // the null entry
        EXPECT_EQ(list.getNext(nullptr), Read::listEntry(list, 2));
        EXPECT_EQ(list.getNext(nullptr), nullptr);  // past the end
        EXPECT_EQ(Read::listEntry(list, 3), nullptr);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(QKHashTableStrTest, CopiesKeysAndReplacesByDeleting)
{
    int deaths = 0;
    QKHashTableStr map(true, true, false, 10);
    {
        QKString key("k");
        map.insertKey(&key, new Tracked(deaths));
    }
    QKString key("k");
    QKObject* found = nullptr;
    EXPECT_TRUE(map.getKey(&key, found));
    ASSERT_NE(found, nullptr);
    map.insertKey(&key, found);  // the same object again: kept
    EXPECT_EQ(deaths, 0);
    map.insertKey(&key, new QKString("v"));
    EXPECT_EQ(deaths, 1);
    QKString missing("x");
    EXPECT_FALSE(map.getKey(&missing, found));
    EXPECT_EQ(found, nullptr);
    std::unique_ptr<QKObject> taken(map.unlink(&key));
    EXPECT_STREQ(static_cast<QKString*>(taken.get())->getChar(), "v");
    EXPECT_EQ(Read::mapSize(map), 0);
    map.insertKey(&key, new Tracked(deaths));
    EXPECT_TRUE(map.removeKey(&key));
    EXPECT_EQ(deaths, 2);
}

TEST(QKTreeNodeWrapTest, OwnsChildrenAndReplacesItsObject)
{
    int deaths = 0;
    {
        QKTreeNodeWrap node(hostArgument(""), nullptr, true);
        node.setName(hostArgument("root"));
        node.setObject(new Tracked(deaths));
        node.setObject(new Tracked(deaths));
        EXPECT_EQ(deaths, 1);
        auto* child = new QKTreeNodeWrap(hostArgument("c"), new Tracked(deaths), true);
        node.addChild(child, QKTreeNode::Append, -1);
        EXPECT_EQ(Read::childCount(node), 1);
        EXPECT_EQ(Read::child(node, 0), child);
        EXPECT_STREQ(node.getName()->getChar(), "root");
    }
    EXPECT_EQ(deaths, 3);
}

TEST(QVTableExTest, StoresSparselyAtTheLargestNumbers)
{
    QVTableEx table;
    table.storeValueRowCol(4294967295UL, 4294967295UL, hostArgument("far"));
    table.storeValueRowCol(0, 2, hostArgument("near"));
    // One more than the largest number, or that number where unsigned long has 32 bits.
    const unsigned long long count =
        std::min<unsigned long long>(4294967296ULL, std::numeric_limits<unsigned long>::max());
    EXPECT_EQ(Read::rowCount(table), count);
    EXPECT_EQ(table.getColCount(), count);
    EXPECT_STREQ(Read::cell(table, 4294967295UL, 4294967295UL), "far");
    EXPECT_EQ(Read::cell(table, 1, 1), nullptr);
    table.storeColCount(2);
    EXPECT_EQ(table.getColCount(), 2UL);
    EXPECT_EQ(Read::cell(table, 0, 2), nullptr);
    EXPECT_EQ(Read::cell(table, 4294967295UL, 4294967295UL), nullptr);
    table.storeValueRowCol(3, 1, hostArgument("x"));
    table.storeRowCount(3);
    EXPECT_EQ(Read::rowCount(table), 3UL);
    EXPECT_EQ(Read::cell(table, 3, 1), nullptr);
}

// Cells in any order, stored again, and dropped by the counts: every read and the visit see
// one cell per place, its last text, in order of rows and then columns.
TEST(QVTableExTest, CellsInAnyOrderReadBackInOrder)
{
    QVTableEx table;
    const struct {
        unsigned long row, col;
        const char* text;
    } stores[] = {{1, 1, "b"}, {2, 0, "c"}, {0, 5, "a"},   {1, 1, "B"}, {2, 0, nullptr},
                  {0, 5, "A"}, {1, 0, "d"}, {3, 3, "far"}, {1, 2, ""}};
    for (const auto& s : stores) table.storeValueRowCol(s.row, s.col, hostArgument(s.text));
    const char* read = Read::cell(table, 1, 1);
    std::string visited;
    const auto visitAll = [&] {
        visited.clear();
        Read::visitCells(table, [&](unsigned long row, unsigned long col, const char* text) {
            visited += std::to_string(row) + "," + std::to_string(col) + "=" + text + ";";
        });
    };
    visitAll();
    EXPECT_EQ(visited, "0,5=A;1,0=d;1,1=B;1,2=;2,0=;3,3=far;");
    table.storeRowCount(2);
    // Past the last ordered cell left, a place that an out-of-order cell holds is stored once.
    table.storeValueRowCol(1, 2, hostArgument("again"));
    table.storeValueRowCol(4, 0, hostArgument("new"));
    visitAll();
    EXPECT_EQ(visited, "0,5=A;1,0=d;1,1=B;1,2=again;4,0=new;");
    table.storeColCount(2);
    visitAll();
    EXPECT_EQ(visited, "1,0=d;1,1=B;4,0=new;");
    EXPECT_STREQ(read, "B");  // a text read stays valid while the table lives
    EXPECT_EQ(Read::cell(table, 0, 5), nullptr);
    EXPECT_STREQ(Read::cell(table, 4, 0), "new");
}

// Texts of every length that shares the blocks, first stored into a fresh table and then
// after others, each read back whole and unchanged by the ones stored after it.
TEST(QVTableExTest, TextsOfEveryLengthReadBackWhole)
{
    for (const size_t first : {size_t{255}, size_t{256}, size_t{1000}, size_t{16383}}) {
        QVTableEx table;
        std::vector<std::string> texts;
        for (size_t length = first, n = 0; n < 64; length = (length * 7 + 13) % 16384, ++n)
            texts.push_back(std::string(length, static_cast<char>('a' + n % 26)));
        for (size_t n = 0; n < texts.size(); ++n)
            table.storeValueRowCol(n, 0, hostArgument(texts[n].c_str()));
        for (size_t n = 0; n < texts.size(); ++n)
            EXPECT_EQ(Read::cell(table, n, 0), texts[n]) << first << " " << n;
    }
}

// Cells of a small grid stored over with texts of many lengths (long ones too), stored from
// their own text, and cut by the counts, against a map of what each should hold: the room
// that replaced and dropped texts give back never takes a text still held.
TEST(QVTableExTest, HeldTextsOutliveTheRoomGivenBack)
{
    QVTableEx table;
    std::map<std::pair<unsigned long, unsigned long>, std::string> expected;
    unsigned seed = 1;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int step = 0; step < 20000; ++step) {
        const unsigned long row = next(6), col = next(6);
        const unsigned what = next(100);
        if (what == 0) {
            table.storeRowCount(row);
            expected.erase(expected.lower_bound({row, 0}), expected.end());
        } else if (what == 1) {
            table.storeColCount(col);
            for (auto cell = expected.begin(); cell != expected.end();)
                cell = cell->first.second >= col ? expected.erase(cell) : std::next(cell);
        } else if (what == 2 && ReadingExtension::cell(table, row, col)) {
            std::string same = ReadingExtension::cell(table, row, col);
            table.storeValueRowCol(row, col, same.data());
        } else {
            const size_t length = what < 5 ? 17000 + next(3000) : next(300);
            const std::string text(length, static_cast<char>('a' + step % 26));
            std::string stored = text;
            table.storeValueRowCol(row, col, stored.data());
            expected[{row, col}] = text;
        }
        std::map<std::pair<unsigned long, unsigned long>, std::string> held;
        ReadingExtension::visitCells(table, [&](unsigned long r, unsigned long c, const char* text) {
            held[{r, c}] = text;
        });
        ASSERT_EQ(held, expected) << "step " << step;
    }
}

TEST(DorvexUtilTest, MapsNamesAndReadsBeforeWriting)
{
    const struct {
        const char* name;
        const char* fileName;
    } cases[] = {
        {"My Lib/2", "my_lib_2"},
        {"abc.DEF_g-h", "abc.def_g-h"},
        {"", ""},
        {"Z\xc3\xbcrich", "z__rich"},
    };
    for (const auto& c : cases) {
        // Starts with a text of its own, so the empty name shows that the old content is replaced
        // even when there is nothing to write.
        QKString out("old");
        EXPECT_TRUE(DorvexUtil::libNameToFilesys(c.name, &out, nullptr)->isOk());
        EXPECT_STREQ(out.getChar(), c.fileName) << c.name;
    }
    QKString self("Self Named");
    DorvexUtil::libNameToFilesys(self.getChar(), &self, nullptr);
    EXPECT_STREQ(self.getChar(), "self_named");
    EXPECT_EQ(DorvexUtil::libNameToFilesys(nullptr, nullptr, nullptr), QKStatus::ok());
}

}  // namespace
