// Hostile nesting: an element deeper than 256 elements decodes as null, no depth of the
// payload can exhaust the stack, and no scan holds more than 4,096 open elements: the
// element past them ends the scan as text that is not well-formed there does, on both
// decoding paths.
#include <vavezova/QVSerDesSoapData.h>

#include "testkit/DecodeOutcome.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/ReadingExtension.h>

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
    while (auto list = dynamic_cast<const QKListOb*>(object)) {
        ++lists;
        ASSERT_EQ(ReadingExtension::listSize(*list), 1);
        object = ReadingExtension::listEntry(*list, 0);
    }
    EXPECT_EQ(lists, 256);
    EXPECT_EQ(object, nullptr);
}

TEST(DepthTest, ElementAtDepth256StillDecodes)
{
    std::unique_ptr<QKObject> root =
        decode(repeated("<list>", 255) + "<string>deep</string>" + repeated("</list>", 255));
    const QKObject* object = root.get();
    for (int i = 0; i < 255; ++i)
        object = ReadingExtension::listEntry(dynamic_cast<const QKListOb&>(*object), 0);
    ASSERT_NE(dynamic_cast<const QKString*>(object), nullptr);
    EXPECT_STREQ(static_cast<const QKString*>(object)->getChar(), "deep");
}

TEST(DepthTest, NestedTreesMapsAndObjectsStopAt256)
{
    // Direct tree children: one node per level.
    std::unique_ptr<QKObject> trees = decode(repeated("<tree>", 100000) + repeated("</tree>", 100000));
    int levels = 0;
    for (auto node = dynamic_cast<const QKTreeNode*>(trees.get()); node;
         node = ReadingExtension::child(*node, 0))
        ++levels;
    EXPECT_EQ(levels, 256);

    // Trees wrapped in "object" elements: a tree every second level.
    std::unique_ptr<QKObject> wrapped =
        decode(repeated("<tree><object>", 50000) + repeated("</object></tree>", 50000));
    levels = 0;
    for (auto node = dynamic_cast<const QKTreeNodeWrap*>(wrapped.get()); node;
         node = dynamic_cast<const QKTreeNodeWrap*>(ReadingExtension::wrappedObject(*node)))
        ++levels;
    EXPECT_EQ(levels, 128);

    // Maps in "value" elements: the value at depth 256 falls back to its (empty) text.
    std::unique_ptr<QKObject> maps =
        decode(repeated("<map><name>k</name><value>", 50000) + repeated("</value></map>", 50000));
    levels = 0;
    const QKObject* object = maps.get();
    while (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        ++levels;
        object = ReadingExtension::mapEntry(*map, "k");
    }
    EXPECT_EQ(levels, 128);
    ASSERT_NE(dynamic_cast<const QKString*>(object), nullptr);
}

// A list holding a string, then elements nested in one another until open elements are
// open (the list counted), the innermost being deepest, then another string; cut, the same
// text ending where the innermost would start.
std::string deepInList(int open, const std::string& deepest, bool cut = false)
{
    const std::string head = "<list><string>before</string>" + repeated("<x>", open - 2);
    if (cut) return head;
    return head + deepest + repeated("</x>", open - 2) + "<string>after</string></list>";
}

TEST(DepthTest, OpenElementsAreBoundedAt4096OnBothPaths)
{
    for (DecodePath path : {DecodePath::Public, DecodePath::DomReference}) {
        SCOPED_TRACE(path == DecodePath::Public ? "public" : "DOM path");
        const auto outcome = [&](DecodeRoute route, const std::string& text) {
            return decodeOutcome(path, route, text.c_str(), false);
        };
        // 4,096 open elements: the string after them decodes.
        for (const char* deepest : {"<x></x>", "<x/>"}) {
            const DecodeOutcome within = outcome(DecodeRoute::Payload, deepInList(4096, deepest));
            EXPECT_NE(within.tree.find("after"), std::string::npos) << within.tree;
        }
        // One more, even an empty one: the scan ends there, as it ends in a text cut there.
        for (const char* deepest : {"<x></x>", "<x/>"}) {
            const DecodeOutcome past = outcome(DecodeRoute::Payload, deepInList(4097, deepest));
            EXPECT_EQ(past, outcome(DecodeRoute::Payload, deepInList(4097, deepest, true))) << describe(past);
            EXPECT_EQ(past.tree.find("after"), std::string::npos) << past.tree;
            EXPECT_NE(past.tree.find("before"), std::string::npos) << past.tree;
        }

        // Open elements that each hold an empty one count as open as they are nested: the
        // empty ones end where they start, none of them ends another's count.
        const auto withEmptyChildren = [](int open, bool cut) {
            const std::string head = "<list><string>before</string>" + repeated("<d><x/>", open - 2);
            return cut ? head + "<d>"
                       : head + "<d><x/>" + repeated("</d>", open - 1) + "<string>after</string></list>";
        };
        const DecodeOutcome within = outcome(DecodeRoute::Payload, withEmptyChildren(4095, false));
        EXPECT_NE(within.tree.find("after"), std::string::npos) << within.tree;
        const DecodeOutcome past = outcome(DecodeRoute::Payload, withEmptyChildren(5000, false));
        EXPECT_EQ(past, outcome(DecodeRoute::Payload, withEmptyChildren(4096, true))) << describe(past);
        EXPECT_EQ(past.tree.find("after"), std::string::npos) << past.tree;

        // In a response: the carrying element before the deep junk decodes, the one after it
        // is never reached, and the bound holds for the envelope's elements alone.
        const std::string junk = repeated("<a>", 5000) + repeated("</a>", 5000);
        const std::string head = "<soapenv:Envelope><soapenv:Body><ns1:getXResponse>";
        const std::string tail = "</ns1:getXResponse></soapenv:Body></soapenv:Envelope>";
        const DecodeOutcome response =
            outcome(DecodeRoute::Envelope,
                    head + "<getXReturn>&lt;string&gt;first&lt;/string&gt;</getXReturn>" + junk
                        + "<getXReturn>&lt;string&gt;second&lt;/string&gt;</getXReturn>" + tail);
        EXPECT_NE(response.tree.find("first"), std::string::npos) << response.tree;
        EXPECT_EQ(response.tree.find("second"), std::string::npos) << response.tree;
    }
}

}  // namespace
