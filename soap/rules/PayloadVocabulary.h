#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>

// The payload vocabulary that both decoding paths read: element and attribute names, the
// kinds of object, the depth at which nested objects sit, and how numbers are read.
// Names are compared in UTF-16 as Xerces-C reports them, which matches exactly the names
// whose transcoded form equals the fixed ASCII name.
namespace payload {

// Element names.
constexpr XMLCh kList[] = u"list";
constexpr XMLCh kMap[] = u"map";
constexpr XMLCh kTable[] = u"table";
constexpr XMLCh kTree[] = u"tree";
constexpr XMLCh kString[] = u"string";
constexpr XMLCh kName[] = u"name";      // in a map: the key for the values after it
constexpr XMLCh kValue[] = u"value";    // in a map: one entry's object or text
constexpr XMLCh kObject[] = u"object";  // in a tree: the wrapped object
constexpr XMLCh kRow[] = u"row";        // in a table
constexpr XMLCh kColumn[] = u"column";  // in a row: one cell

// Attribute names.
// Of a tree: its name. Compared with the attribute's transcoded name, as the other
// attributes of a tree are read.
constexpr char kTreeNameAttribute[] = "name";
constexpr XMLCh kColsAttribute[] = u"cols";
constexpr XMLCh kHeaderColsAttribute[] = u"headerCols";
constexpr XMLCh kHeaderRowsAttribute[] = u"headerRows";
constexpr XMLCh kNumberAttribute[] = u"number";  // of a row or a column

// The deepest element that decodes, counting the payload's document element as 1; a
// deeper one decodes as null, so that a hostile payload cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// How far below an object the objects nested in it sit.
constexpr int kListItemDepthStep = 1;       // list > item
constexpr int kTreeChildDepthStep = 1;      // tree > tree
constexpr int kMapValueDepthStep = 2;       // map > value > object
constexpr int kTreeObjectDepthStep = 2;     // tree > object > object
constexpr int kTableCellItemDepthStep = 4;  // table > row > column > list > item

// Whether text (NUL-terminated, or null) is one of the names above: what XMLString::equals
// says, in as many steps as the name has characters. Each character of text is read only
// once the ones before it matched, so the read never passes text's terminator.
template <std::size_t N>
inline bool is(const XMLCh* text, const XMLCh (&name)[N])
{
    if (!text) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (text[i] != name[i]) return false;
    return true;
}

// The kinds of object an element can describe.
enum class Kind { None, List, Map, Table, Tree, String };

// The kind that an element of this name describes; None for any other name.
Kind kindOf(const XMLCh* elementName);

// A number in attribute text, read as atoi reads it (leading white space, an optional
// sign, digits), saturated to the 32-bit range; 0 for null or text without digits.
int32_t readNumber(const XMLCh* text);

}  // namespace payload
