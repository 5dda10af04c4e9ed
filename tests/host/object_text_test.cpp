/*
 * Renders one nested tree of host objects and compares the whole text with a literal, so any
 * change in order, indentation or escaping fails here.
 */
#include <qkhost/ObjectText.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKListString.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include "soap/rules/HostArgument.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectTextTest, RendersEveryKindStably)
{
    auto* map = new QKHashTableStr(true, true, false, 10);
    QKString b("b"), a("a");
    // Key b goes in before a, yet a is expected first: insertion order must not show.
    map->insertKey(&b, new QKString("two\nlines \"q\" \\ \x01"));
    map->insertKey(&a, nullptr);
    auto* table = new QVTableEx;
    table->setHeaderRows(1);
    // Stored out of order; the size 2 x 3 comes from the largest row 1 and column 2, each plus
    // one.
    table->storeValueRowCol(1, 0, hostArgument("y"));
    table->storeValueRowCol(0, 2, hostArgument("x"));
    auto* child = new QKTreeNodeWrap(hostArgument("leaf"), nullptr, true);
    QKTreeNodeWrap root(hostArgument("r\xc3\xbc"), map, true);
    root.addChild(child, QKTreeNode::Append, -1);
    auto* list = new QKListOb(true, false, false);
    list->add(table);
    list->add(nullptr);
    // root owns child by now, so its destruction also frees this list and the table inside.
    child->setObject(list);

    // The two UTF-8 bytes pass through unchanged, while newline, quote, backslash and byte 1 are
    // escaped.
    EXPECT_EQ(renderObjectText(&root), "tree \"r\xc3\xbc\" 1\n"
                                       "  object = map 2\n"
                                       "    \"a\" = null\n"
                                       "    \"b\" = string \"two\\nlines \\\"q\\\" \\\\ \\x01\"\n"
                                       "  tree \"leaf\" 0\n"
                                       "    object = list 2\n"
                                       "      table 2 x 3 header 1 x 0\n"
                                       "        (0,2) \"x\"\n"
                                       "        (1,0) \"y\"\n"
                                       "      null\n");
    EXPECT_EQ(renderObjectText(nullptr), "null\n");
    const QKListString otherKind;
    EXPECT_EQ(renderObjectText(&otherKind), "object\n");
}

}  // namespace
