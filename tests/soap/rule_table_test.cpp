// The rules that both decoding paths share: numbers, kinds, carriers, library names.
#include "soap/rules/EnvelopeVocabulary.h"
#include "soap/rules/HostArgument.h"
#include "soap/rules/LibraryNames.h"
#include "soap/rules/PayloadVocabulary.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace {

TEST(RuleTableTest, NumbersReadAsAtoiReadsThemSaturated)
{
    const struct {
        const XMLCh* text;
        int32_t number;
    } cases[] = {
        {nullptr, 0},
        {u"", 0},
        {u"x1", 0},
        {u"12", 12},
        {u" \t\n\r\v\f-3", -3},
        {u"+7", 7},
        {u"12x34", 12},
        {u"- 5", 0},
        {u"2147483647", std::numeric_limits<int32_t>::max()},
        {u"99999999999999999999", std::numeric_limits<int32_t>::max()},
        {u"-2147483648", std::numeric_limits<int32_t>::min()},
        {u"-99999999999999999999", std::numeric_limits<int32_t>::min()},
        {u"\u00a05", 0},  // only ASCII white space leads
    };
    for (const auto& c : cases) EXPECT_EQ(payload::readNumber(c.text), c.number);
}

TEST(RuleTableTest, KindsAndCarriersByWholeOrContainedName)
{
    EXPECT_EQ(payload::kindOf(u"list"), payload::Kind::List);
    EXPECT_EQ(payload::kindOf(u"map"), payload::Kind::Map);
    EXPECT_EQ(payload::kindOf(u"table"), payload::Kind::Table);
    EXPECT_EQ(payload::kindOf(u"tree"), payload::Kind::Tree);
    EXPECT_EQ(payload::kindOf(u"string"), payload::Kind::String);
    for (const XMLCh* other : {u"", u"List", u"strings", u"strin", u"ns:list", u"object", u"value"})
        EXPECT_EQ(payload::kindOf(other), payload::Kind::None);

    EXPECT_EQ(std::u16string(envelope::carrierNameFor(u"ns1:getDataResponse")), u"get");
    // "ns1:get" wins over "ns1:initAPIResponse".
    EXPECT_EQ(std::u16string(envelope::carrierNameFor(u"ns1:initAPIResponse_ns1:get")), u"get");
    EXPECT_EQ(std::u16string(envelope::carrierNameFor(u"x:ns1:initAPIResponse")), u"initAPIReturn");
    EXPECT_EQ(envelope::carrierNameFor(u"ns2:getData"), nullptr);
    EXPECT_EQ(envelope::carrierNameFor(u"NS1:get"), nullptr);
}

// The marks of a table: row 0 marks a column for good, column 1 marks its row for the
// next cell only, and no mark is ever confused with row or column -1.
TEST(RuleTableTest, TableMarksMoveAsTheCellsComeIn)
{
    QVTableEx table;
    TableLibraryMarks marks;
    const struct {
        int32_t row, col;
        const char* text;
    } cells[] = {
        {1, 3, "Before Mark"},  // before any mark: as sent
        {0, 3, kLibNameMark},   // marks column 3
        {2, 3, "Col Lib"},      // mapped by the column mark
        {4, 1, kLibNameMark},   // marks row 4
        {4, 2, "Row Lib"},      // mapped, and the row mark is spent
        {4, 4, "After Row"},    // as sent
        {-1, -1, "Minus One"},  // no mark at -1
        {-1, 1, kLibNameMark},  // marks row -1
        {-1, 3, "Both Marks"},  // column mark first; the row mark stays
        {-1, 5, "Row Again"},   // now the row mark serves
        {0, 5, "Not A Mark"},
    };
    for (const auto& c : cells) marks.storeTextCell(table, c.row, c.col, c.text);
    auto at = [&](int32_t row, int32_t col) {
        const char* text =
            ReadingExtension::cell(table, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
        return std::string(text ? text : "(none)");
    };
    EXPECT_EQ(at(1, 3), "Before Mark");
    EXPECT_EQ(at(0, 3), kLibNameMark);
    EXPECT_EQ(at(2, 3), "col_lib");
    EXPECT_EQ(at(4, 1), kLibNameMark);
    EXPECT_EQ(at(4, 2), "row_lib");
    EXPECT_EQ(at(4, 4), "After Row");
    EXPECT_EQ(at(-1, -1), "Minus One");
    EXPECT_EQ(at(-1, 3), "both_marks");
    EXPECT_EQ(at(-1, 5), "row_again");
    EXPECT_EQ(at(0, 5), "Not A Mark");
}

TEST(RuleTableTest, LibraryNamesInMapsAndTrees)
{
    QKString libNameKey(kLibNameMark), otherKey("other");
    QKString value("My Lib/2"), untouched("My Lib/2");
    mapLibraryNameValue(libNameKey, &value);
    mapLibraryNameValue(otherKey, &untouched);
    mapLibraryNameValue(libNameKey, nullptr);
    EXPECT_STREQ(value.getChar(), "my_lib_2");
    EXPECT_STREQ(untouched.getChar(), "My Lib/2");

    std::unique_ptr<QKString> mapped(treeAttributeValue(kLibNameMark, "A B"));
    std::unique_ptr<QKString> plain(treeAttributeValue("a", "A B"));
    EXPECT_STREQ(mapped->getChar(), "a_b");
    EXPECT_STREQ(plain->getChar(), "A B");

    for (const char* parent : {"Library", "LIBRARY", "library model", "Library Model"}) {
        QKTreeNodeWrap child(hostArgument("Child Lib"), nullptr, true);
        mapLibraryChildName(QKString(parent), child);
        EXPECT_STREQ(child.getName()->getChar(), "child_lib") << parent;
    }
    for (const char* parent : {"Libraries", "Library  Model", ""}) {
        QKTreeNodeWrap child(hostArgument("Child Lib"), nullptr, true);
        mapLibraryChildName(QKString(parent), child);
        EXPECT_STREQ(child.getName()->getChar(), "Child Lib") << parent;
    }
}

}  // namespace
