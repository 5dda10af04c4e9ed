// The event path's texts must be byte for byte what XMLString::transcode gives, however
// the scanner splits them into pieces.
#include "soap/events/LocalTextStack.h"
#include "soap/xerces/Utf8Text.h"
#include "soap/xerces/XercesPlatformHold.h"

#include <xercesc/util/XMLString.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xercesc::XMLString;

namespace {

std::string transcoded(const std::u16string& text)
{
    char* local = XMLString::transcode(text.c_str());
    std::string result = local ? local : "(null)";
    XMLString::release(&local);
    return result;
}

TEST(LocalTextTest, EverySplitOfEveryTextGivesTheTranscodersBytes)
{
    XercesPlatformHold platform;
    ASSERT_TRUE(platform.isUp());
    const std::vector<std::u16string> texts = {
        u"",
        u"plain ASCII text, long enough for the four-at-a-time run",
        u"Z\u00fcrich \u00e9t\u00e9 \u07ff\u0800 \u20ac\ufffd\uffff",
        u"\U0001F600 pair, \U00010000 and \U0010FFFF",
        std::u16string{u'a', 0xD83D, u'b'},            // lone high surrogate
        std::u16string{u'a', 0xDE00, u'b'},            // lone low surrogate
        std::u16string{0xDE00, 0xD83D},                // reversed pair
        std::u16string{u'x', 0xD83D},                  // high surrogate at the end
        std::u16string{0xD83D, 0xD83D, 0xDE00, u'y'},  // a lone high, then a pair
    };
    LocalTextStack stack;
    for (const std::u16string& text : texts) {
        for (size_t split = 0; split <= text.size(); ++split) {
            const LocalTextStack::Mark mark = stack.open();
            stack.append(text.data(), split);
            stack.append(text.data() + split, text.size() - split);
            stack.close();
            ASSERT_NE(stack.text(mark), nullptr);
            EXPECT_EQ(stack.text(mark), transcoded(text)) << "split at " << split;
            stack.drop(mark);
        }
    }
}

// ASCII goes in blocks of characters: every other character, at every place in and
// around the blocks, ends a block's run and is written as itself.
TEST(Utf8TextTest, EveryCharacterAtEveryPlaceInAsciiRuns)
{
    const struct {
        std::u16string chars;
        std::string utf8;
    } specials[] = {
        {u"\u00e9", "\xc3\xa9"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string{0xD83D}, "\xef\xbf\xbd"},  // a lone high surrogate
        {std::u16string{0x80}, "\xc2\x80"},
    };
    const std::string ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
    for (const auto& special : specials) {
        for (size_t at = 0; at <= ascii.size(); ++at) {
            const std::u16string text = std::u16string(ascii.begin(), ascii.begin() + static_cast<long>(at))
                                        + special.chars
                                        + std::u16string(ascii.begin() + static_cast<long>(at), ascii.end());
            std::vector<char> out(3 * text.size() + 3);
            XMLCh pendingHigh = 0;
            char* end = endUtf8(pendingHigh, writeUtf8(text.data(), text.size(), pendingHigh, out.data()));
            EXPECT_EQ(std::string(out.data(), end), ascii.substr(0, at) + special.utf8 + ascii.substr(at))
                << "at " << at;
        }
    }
}

TEST(LocalTextTest, TextsStackAndDropWithEverythingAboveThem)
{
    XercesPlatformHold platform;
    ASSERT_TRUE(platform.isUp());
    LocalTextStack stack;
    const LocalTextStack::Mark outer = stack.open();
    stack.append(u"outer", 5);
    stack.close();
    const LocalTextStack::Mark inner = stack.open();
    // Long enough to move the stack to a larger block.
    const std::u16string longText(5000, u'\u00e9');
    stack.append(longText.data(), longText.size());
    stack.close();
    EXPECT_STREQ(stack.text(outer), "outer");
    EXPECT_EQ(std::string(stack.text(inner)), transcoded(longText));
    stack.drop(inner);
    const LocalTextStack::Mark next = stack.open();
    stack.append(u"next", 4);
    stack.close();
    EXPECT_STREQ(stack.text(outer), "outer");
    EXPECT_STREQ(stack.text(next), "next");
    stack.drop(outer);
    EXPECT_EQ(stack.open(), outer);
}

}  // namespace
