// The repair of surrogate-pair references on texts alone: what it joins, and every text it
// must hand back untouched, without a copy.
#include "soap/xerces/SurrogatePairs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(SurrogatePairsTest, JoinsEachPairIntoOneReference)
{
    const struct {
        std::string text;
        std::string joined;
    } cases[] = {
        // Forms, as Axis and others write them.
        {"&#xD83D;&#xDE00;", "&#x1F600;"},
        {"&#55357;&#56832;", "&#x1F600;"},
        {"&#xd83d;&#xde00;", "&#x1F600;"},
        {"&#xD83D;&#xdE00;", "&#x1F600;"},
        {"&#55357;&#xDE00;", "&#x1F600;"},
        {"&#x0000D83D;&#0056832;", "&#x1F600;"},
        // The ends of both surrogate ranges.
        {"&#xD800;&#xDC00;", "&#x10000;"},
        {"&#xDBFF;&#xDFFF;", "&#x10FFFF;"},
        {"&#xD800;&#xDFFF;", "&#x103FF;"},
        {"&#xDBFF;&#xDC00;", "&#x10FC00;"},
        // Where it stands, and what stands beside it.
        {"<string>&#xD83D;&#xDE00;</string>", "<string>&#x1F600;</string>"},
        {"text before &#xD83D;&#xDE00;", "text before &#x1F600;"},
        {"&#xD83D;&#xDE00; text after", "&#x1F600; text after"},
        {"&#xD83D;&#xDE00;&#xD83D;&#xDE01;", "&#x1F600;&#x1F601;"},
        {"&#xD83D;&#xD83D;&#xDE00;", "&#xD83D;&#x1F600;"},
        {"&#xDE00;&#xD83D;&#xDE00;", "&#xDE00;&#x1F600;"},
        {"&#xD83D;&#xDE00;&#xDE00;", "&#x1F600;&#xDE00;"},
        {"&lt;&#xD83D;&#xDE00;&amp;", "&lt;&#x1F600;&amp;"},
        {"<a b=\"&#xD83D;&#xDE00;\"/>", "<a b=\"&#x1F600;\"/>"},
        // After a comment, a CDATA section or a processing instruction, and beside what only
        // looks like one.
        {"<!-- c -->&#xD83D;&#xDE00;", "<!-- c -->&#x1F600;"},
        {"<![CDATA[&#xD83D;&#xDE00;]]>&#xD83D;&#xDE00;<?pi &#xD83D;&#xDE00;?>&#xD83D;&#xDE00;",
         "<![CDATA[&#xD83D;&#xDE00;]]>&#x1F600;<?pi &#xD83D;&#xDE00;?>&#x1F600;"},
        {"<?xml version=\"1.0\"?><string>&#xD83D;&#xDE00;</string>",
         "<?xml version=\"1.0\"?><string>&#x1F600;</string>"},
        {"<!-&#xD83D;&#xDE00;", "<!-&#x1F600;"},
        {"<![CDATA&#xD83D;&#xDE00;", "<![CDATA&#x1F600;"},
        // Many pairs.
        {repeated("a&#xD83D;&#xDE00;", 10000), repeated("a&#x1F600;", 10000)},
    };
    for (const auto& c : cases) {
        std::string copy = "left over";
        const char* joined = joinSurrogatePairReferences(c.text.c_str(), copy);
        EXPECT_EQ(joined, copy.c_str()) << c.text;
        EXPECT_EQ(copy, c.joined) << c.text;
    }
}

TEST(SurrogatePairsTest, LeavesEveryOtherTextAsItIs)
{
    const std::string texts[] = {
        "",
        "<string>no references</string>",
        "&#65;&#x42;&#x1F600;&#128512;&amp;&lt;",
        "&#xD83D;",          // lone high
        "&#xDE00;",          // lone low
        "&#xDE00;&#xD83D;",  // reversed
        "&#xD83D;&#xD83D;",  // two highs
        "&#xDE00;&#xDE00;",  // two lows
        "&#xD83D;x",         // high followed by a non-reference
        "&#xD83D;&amp;&#xDE00;",
        "&#xD83D;&#65;",
        "&#xD83D; &#xDE00;",  // a pair split by a character
        "&#xD83D;\n&#xDE00;",
        "&#xD83D&#xDE00;",  // no semicolons
        "&#xD83D;&#xDE00",
        "&#xD83D;&#x;",
        "&#xD83D;&#;",
        "&#D83D;&#DE00;",    // hexadecimal digits without the x
        "&#XD83D;&#XDE00;",  // "&#X" is no reference in XML
        "&#xD7FF;&#xDC00;",  // just below the high range
        "&#xD83D;&#xE000;",  // just above the low range
        "&#xD83D;&#xDBFF;",
        "&#x1000000000D83D;&#xDE00;",  // far beyond Unicode, not a surrogate by overflow
        "&#xD83D;&#x10000DE00;",
        "&amp;#xD83D;&#xDE00;",  // text, not a reference, before a lone low
        "&#xD83D;&amp;#xDE00;",
        "&",
        "&#",
        "&#x",
        "&#xD83D",
        "&#xD83D;&",
        "&#xD83D;&#xDE",
        // Pairs that are text: in a comment, a CDATA section, a processing instruction,
        // also when the part runs to the end of the text.
        "<!-- &#xD83D;&#xDE00; -->",
        "<string><![CDATA[&#xD83D;&#xDE00;]]></string>",
        "<?pi &#xD83D;&#xDE00;?>",
        "<!-- &#xD83D;&#xDE00;",
        "<![CDATA[&#xD83D;&#xDE00;",
        "<?pi &#xD83D;&#xDE00;",
        "<!-- --&#xD83D;&#xDE00;-->",
    };
    for (const std::string& text : texts) {
        std::string copy = "left over";
        EXPECT_EQ(joinSurrogatePairReferences(text.c_str(), copy), text.c_str()) << text;
        EXPECT_EQ(copy, "left over") << text;
    }
    std::string copy;
    EXPECT_EQ(joinSurrogatePairReferences(nullptr, copy), nullptr);
}

}  // namespace
