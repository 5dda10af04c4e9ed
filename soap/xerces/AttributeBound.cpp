#include "soap/xerces/AttributeBound.h"

#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

using namespace xercesc;

namespace {

// A stretch this long without a '<' is looked at: a start tag with more attributes than
// the bound holds more than twice the bound's characters before the next '<' (none can be
// inside it), so it covers such a stretch whole.
constexpr size_t kQuietStretch = kXmlMaxAttributes / 2;

// The search over a text of characters of type Char (bytes, or UTF-16 of a transcoded
// text), whose markup characters are their ASCII values.
template <class Char>
class CrowdedElementSearch {
public:
    CrowdedElementSearch(const Char* text, size_t length) : mText(text), mLength(length) {}

    // The position of the first start tag past the bound, or the length. Almost every text
    // has a '<' in each stretch, which is all that is looked at; a stretch without one is
    // looked at from the '<' before it, and only a start tag there past the bound has the
    // whole text walked, so that one inside a comment, a CDATA section or a processing
    // instruction does not count.
    size_t find() const
    {
        for (size_t at = 0; at < mLength;) {
            const size_t end = std::min(mLength, at + kQuietStretch);
            if (next('<', at, end) < end) {
                at = end;
                continue;
            }
            const size_t open = previousOpen(at);
            if (open < mLength && isStartTag(open) && attributeSigns(open) > kXmlMaxAttributes) return walk();
            at = next('<', end, mLength);
        }
        return mLength;
    }

private:
    // The first c in [from, end), or end; bytes are searched with memchr, which is many
    // times as fast over a long text without markup (a payload escaped in its carrier).
    size_t next(Char c, size_t from, size_t end) const
    {
        if constexpr (sizeof(Char) == 1) {
            if (from >= end) return end;
            const void* found = std::memchr(mText + from, c, end - from);
            return found ? static_cast<size_t>(static_cast<const Char*>(found) - mText) : end;
        } else {
            return static_cast<size_t>(std::find(mText + from, mText + end, c) - mText);
        }
    }

    // The last '<' before at (which the stretch before at holds), or the length.
    size_t previousOpen(size_t at) const
    {
        while (at > 0)
            if (mText[--at] == '<') return at;
        return mLength;
    }

    bool startsWith(size_t at, const char* prefix) const
    {
        for (; *prefix; ++prefix, ++at)
            if (at >= mLength || mText[at] != static_cast<Char>(*prefix)) return false;
        return true;
    }

    bool isStartTag(size_t open) const
    {
        if (open + 1 >= mLength) return false;
        const Char c = mText[open + 1];
        return c != '!' && c != '?' && c != '/';
    }

    // The '=' signs outside quotes from the '<' at open to the tag's end (a '>' outside
    // quotes, the next '<', or the end of the text), counted to one past the bound: the
    // scanner makes an attribute only after its '=', so no more than these.
    size_t attributeSigns(size_t open) const
    {
        size_t signs = 0;
        for (size_t at = open + 1; at < mLength; ++at) {
            const Char c = mText[at];
            if (c == '=') {
                if (++signs > kXmlMaxAttributes) break;
            } else if (c == '"' || c == '\'') {
                at = next(c, at + 1, mLength);
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        return signs;
    }

    // The end of the construct that starts at at with prefix and ends with close, past it.
    size_t after(size_t at, size_t prefix, const char* close) const
    {
        for (at += prefix; at < mLength; at = next(static_cast<Char>(*close), at + 1, mLength))
            if (startsWith(at, close)) return at + std::strlen(close);
        return mLength;
    }

    // Every '<' in turn, comments, CDATA sections and processing instructions passed over
    // whole; a document type declaration ends the search, as it ends the scan.
    size_t walk() const
    {
        for (size_t at = next('<', 0, mLength); at < mLength;) {
            if (startsWith(at, "<!--")) {
                at = after(at, 4, "-->");
            } else if (startsWith(at, "<![CDATA[")) {
                at = after(at, 9, "]]>");
            } else if (startsWith(at, "<?")) {
                at = after(at, 2, "?>");
            } else if (startsWith(at, "<!")) {
                return mLength;
            } else if (isStartTag(at) && attributeSigns(at) > kXmlMaxAttributes) {
                return at;
            } else {
                ++at;
            }
            at = next('<', at, mLength);
        }
        return mLength;
    }

    const Char* mText;
    size_t mLength;
};

// Whether name is an encoding name as the scanner takes one: a letter, then letters,
// digits, '.', '_' and '-'; shorter than any transcoder's name.
bool isEncodingName(std::string_view name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || name.size() >= 60 || !letter(name[0])) return false;
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// The encoding that the XML declaration at the start of text names, in capitals; empty
// when there is none, or no name that the scanner would take (it then ends the scan at
// the declaration).
std::string declaredEncoding(const char* text, size_t length)
{
    const std::string_view all(text, length);
    const size_t declaration = all.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (all.compare(declaration, 5, "<?xml") != 0) return {};
    const std::string_view head = all.substr(0, all.find("?>", declaration));
    size_t at = head.find("encoding", declaration);
    if (at != std::string_view::npos) at = head.find_first_of("\"'", at);
    if (at == std::string_view::npos) return {};
    const size_t close = head.find(head[at], at + 1);
    if (close == std::string_view::npos || !isEncodingName(head.substr(at + 1, close - at - 1))) return {};
    std::string name(head.substr(at + 1, close - at - 1));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Whether an encoding writes every character below 0x80 as that byte and no byte below
// 0x80 as part of another character (none of '<', '=', '>' or a quote hides in one).
bool writesMarkupInAscii(const std::string& name)
{
    static const char* const kFamilies[] = {
        "UTF-8",    "UTF8",      "US-ASCII", "ASCII", "ISO-8859", "ISO8859", "ISO_8859", "LATIN",
        "WINDOWS-", "SHIFT_JIS", "SJIS",     "EUC-",  "GB2312",   "GBK",     "GB18030",  "BIG5"};
    if (name.empty()) return true;  // UTF-8, or an encoding the scanner finds in the bytes
    for (const char* family : kFamilies)
        if (name.compare(0, std::strlen(family), family) == 0) return true;
    return false;
}

// The bound over text read through the transcoder of encoding; the length when none can
// be made. A text that cannot be transcoded whole is looked at as far as it can.
size_t transcodedBoundLength(const char* text, size_t length, const XMLCh* encoding)
{
    XMLTransService::Codes code = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> transcoder(
        XMLPlatformUtils::fgTransService->makeNewTranscoderFor(encoding, code, 16 * 1024));
    if (!transcoder) return length;
    std::vector<XMLCh> characters;
    std::vector<unsigned char> sizes;
    const auto* bytes = reinterpret_cast<const XMLByte*>(text);
    size_t done = 0;
    try {
        while (done < length) {
            const size_t block = 16 * 1024;
            const size_t held = characters.size();
            characters.resize(held + block);
            sizes.resize(held + block);
            XMLSize_t eaten = 0;
            const XMLSize_t made = transcoder->transcodeFrom(
                bytes + done, length - done, characters.data() + held, block, eaten, sizes.data() + held);
            characters.resize(held + made);
            sizes.resize(held + made);
            if (eaten == 0) break;
            done += eaten;
        }
    } catch (const XMLException&) {
        // Looked at as far as it was transcoded; the scanner stops where transcoding did.
    }
    const size_t cut = CrowdedElementSearch<XMLCh>(characters.data(), characters.size()).find();
    if (cut == characters.size()) return length;
    size_t offset = 0;
    for (size_t i = 0; i < cut; ++i) offset += sizes[i];
    return offset;
}

// Whether the scanner keeps the encoding it found in the bytes over this declared one: it
// does for every name of UTF-16 and UCS-4 (with a warning) in a text of single bytes,
// which every NUL-terminated text is.
bool keepsEncodingFoundOver(const std::string& name)
{
    static const char* const kWideNames[] = {"UTF-16", "UCS2",  "IBM1200",         "IBM-1200",
                                             "UTF16",  "UCS-2", "ISO-10646-UCS-2", "UCS4",
                                             "UCS-4",  "UCS_4", "UTF-32",          "ISO-10646-UCS-4"};
    for (const char* wide : kWideNames)
        if (name == wide) return true;
    return false;
}

}  // namespace

size_t attributeBoundLength(const char* text, size_t length, const XMLCh* encoding)
{
    // An EBCDIC text, as the scanner recognises one: "<?xm" in EBCDIC.
    const bool ebcdic = !encoding && length >= 4 && std::memcmp(text, "\x4C\x6F\xA7\x94", 4) == 0;
    std::string name;
    if (encoding) {
        for (const XMLCh* c = encoding; *c; ++c)
            name += static_cast<char>(*c < 0x80 ? std::toupper(static_cast<int>(*c)) : '?');
    } else if (!ebcdic) {
        name = declaredEncoding(text, length);
        if (keepsEncodingFoundOver(name)) name.clear();
    }
    if (!ebcdic && writesMarkupInAscii(name)) return CrowdedElementSearch<char>(text, length).find();
    if (ebcdic) return transcodedBoundLength(text, length, u"IBM037");
    std::u16string wide(name.begin(), name.end());
    return transcodedBoundLength(text, length, wide.c_str());
}

const char* boundAttributes(const char* text, size_t& length, const XMLCh* encoding, std::string& storage)
{
    const size_t bounded = attributeBoundLength(text, length, encoding);
    if (bounded == length) return text;
    if (text == storage.data()) {
        storage.resize(bounded);
    } else {
        storage.assign(text, bounded);
    }
    length = bounded;
    return storage.c_str();
}
