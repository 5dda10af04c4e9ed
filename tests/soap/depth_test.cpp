// Hostile nesting: an element deeper than 256 elements decodes as null, and no depth of
// the payload can exhaust the stack.
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::unique_ptr<QKObject> decode(const std::string& payload)
{
    return std::unique_ptr<QKObject>(QVSerDesSoapData().deserializeData(payload.c_str(), false));
}

TEST(DepthTest, HundredThousandNestedListsStopAt256)
{
    std::unique_ptr<QKObject> root = decode(repeated("<list>", 100000) + repeated("</list>", 100000));
    int lists = 0;
    const QKObject* object = root.get();
    while (auto list = dynamic_cast<const QKList*>(object)) {
        ++lists;
        ASSERT_EQ(list->getSize(), 1);
        object = list->get(0);
    }
    EXPECT_EQ(lists, 256);
    EXPECT_EQ(object, nullptr);
}

TEST(DepthTest, ElementAtDepth256StillDecodes)
{
    std::unique_ptr<QKObject> root =
        decode(repeated("<list>", 255) + "<string>deep</string>" + repeated("</list>", 255));
    const QKObject* object = root.get();
    for (int i = 0; i < 255; ++i) object = dynamic_cast<const QKList&>(*object).get(0);
    ASSERT_NE(dynamic_cast<const QKString*>(object), nullptr);
    EXPECT_STREQ(static_cast<const QKString*>(object)->getChar(), "deep");
}

TEST(DepthTest, NestedTreesMapsAndObjectsStopAt256)
{
    // Direct tree children: one node per level.
    std::unique_ptr<QKObject> trees = decode(repeated("<tree>", 100000) + repeated("</tree>", 100000));
    int levels = 0;
    for (auto node = dynamic_cast<const QKTreeNode*>(trees.get()); node; node = node->getChild(0)) ++levels;
    EXPECT_EQ(levels, 256);

    // Trees wrapped in "object" elements: a tree every second level.
    std::unique_ptr<QKObject> wrapped =
        decode(repeated("<tree><object>", 50000) + repeated("</object></tree>", 50000));
    levels = 0;
    for (auto node = dynamic_cast<const QKTreeNodeWrap*>(wrapped.get()); node;
         node = dynamic_cast<const QKTreeNodeWrap*>(node->getObject()))
        ++levels;
    EXPECT_EQ(levels, 128);

    // Maps in "value" elements: the value at depth 256 falls back to its (empty) text.
    std::unique_ptr<QKObject> maps =
        decode(repeated("<map><name>k</name><value>", 50000) + repeated("</value></map>", 50000));
    levels = 0;
    const QKObject* object = maps.get();
    while (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        ++levels;
        object = map->get("k");
    }
    EXPECT_EQ(levels, 128);
    ASSERT_NE(dynamic_cast<const QKString*>(object), nullptr);
}

}  // namespace
