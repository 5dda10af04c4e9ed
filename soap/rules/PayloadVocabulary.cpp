#include "soap/rules/PayloadVocabulary.h"

#include <algorithm>
#include <limits>

namespace payload {

Kind kindOf(const XMLCh* elementName)
{
    // Most elements of a payload are strings.
    if (is(elementName, kString)) return Kind::String;
    if (is(elementName, kList)) return Kind::List;
    if (is(elementName, kMap)) return Kind::Map;
    if (is(elementName, kTable)) return Kind::Table;
    if (is(elementName, kTree)) return Kind::Tree;
    return Kind::None;
}

int32_t readNumber(const XMLCh* p)
{
    if (!p) return 0;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Accumulated as a negative number, whose range holds the lowest value too.
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = std::max(lowest - 1, value * 10 - (*p - '0'));
    if (negative) return static_cast<int32_t>(std::max(value, lowest));
    return static_cast<int32_t>(std::min(-value, static_cast<int64_t>(std::numeric_limits<int32_t>::max())));
}

}  // namespace payload
