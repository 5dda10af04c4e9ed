// Payload texts and the object tree each must give, as the host stand-in renders it.
#include "soap/decode_quietly.h"
#include "support/HostText.h"

#include <climits>

namespace {

// Decodes one payload and returns the rendered tree as text. The payload is handed to
// deserializeData as a C string, so a NUL byte in it would end the text there, while decodeQuietly
// gets the whole string as its second argument.
std::string decoded(const std::string& payload)
{
    return decodeQuietly(
        [&](QVSerDesSoapData& serdes) { return serdes.deserializeData(payload.c_str(), false); }, payload);
}

// One row of a case table. Both members point to string literals, which outlive the tables, so
// nothing is owned or freed.
struct PayloadCase {
    const char* payload;
    // Expected rendering in UTF-8, one line per node, with two more spaces for each level down.
    // The number after list, map or tree counts its direct entries. Map keys stand in byte order,
    // not in the order sent, so "X" comes before "ZRM_QV_LibList" although it was sent after it.
    const char* tree;
};

// Checks the half-open range from begin to end. The tree goes through hostText because decoded
// text arrives in the local code page, not in UTF-8. EXPECT_EQ lets the remaining cases run after
// a failure, and the payload in the message tells which row failed, since the rows share one
// source line.
void expectAll(const PayloadCase* begin, const PayloadCase* end)
{
    for (const PayloadCase* c = begin; c != end; ++c)
        EXPECT_EQ(decoded(c->payload), test_support::hostText(c->tree)) << c->payload;
}

// A string takes only its first run of plain text: a comment ends the run, so "a<!--c-->b" gives
// "a", and a CDATA section counts as no text, but character references stay within the run.
// Element names must match whole and in case, prefix included, so List and ns:list give null.
TEST(PayloadTest, StringsListsAndOtherKinds)
{
    // In the mixed list, the loose "text" takes no place but the unknown element does: "a" is
    // entry 0, null is entry 1 and "b" is entry 2, hence "list 3".
    const PayloadCase cases[] = {
        {"<string>abc</string>", "string \"abc\"\n"},
        {"<string/>", "string \"\"\n"},
        {"<string> </string>", "string \" \"\n"},
        {"<string>a<!--c-->b</string>", "string \"a\"\n"},
        {"<string><![CDATA[x]]></string>", "string \"\"\n"},
        {"<string>&lt;a&gt; &amp; &#65;</string>", "string \"<a> & A\"\n"},
        {"<list><string>a</string>text<other/><string>b</string></list>",
         "list 3\n  string \"a\"\n  null\n  string \"b\"\n"},
        {"<list/>", "list 0\n"},
        {"<List/>", "null\n"},
        {"<STRING>x</STRING>", "null\n"},
        {"<object><string>x</string></object>", "null\n"},
        {"<ns:list xmlns:ns=\"urn:x\"/>", "null\n"},
        {"", "null\n"},
        {"not xml", "null\n"},
        // Cut off: the elements opened before the cut remain, the unfinished text does not.
        {"<list><string>a</string><string>b", "list 2\n  string \"a\"\n  string \"\"\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

// A value is stored under the latest name before it. A value with no name yet is dropped, a name
// with no value adds no entry, and a second value under the same name replaces the first, so "k"
// ends as "2". Within a value, unknown elements are skipped and the first usable child wins, which
// is why "txt" beats the string after it.
TEST(PayloadTest, MapsAndLibraryNames)
{
    // Library names are lower-cased with spaces turned into underscores. Under ZRM_QV_LibName only
    // a string is mapped, not a list. Under ZRM_QV_LibList the strings of a list are mapped, other
    // items are dropped, and an entry keyed by an old name moves to the new one: "Lib A" becomes
    // "lib_a" in the list and as the key of "entry". A plain string there changes nothing.
    const PayloadCase cases[] = {
        {"<map><name>k</name><value>v</value><name>n</name></map>", "map 1\n  \"k\" = string \"v\"\n"},
        {"<map><value>orphan</value><name>k</name><value><list/></value></map>", "map 1\n  \"k\" = list 0\n"},
        {"<map><name>k</name><value><other/>txt<string>no</string></value></map>",
         "map 1\n  \"k\" = string \"txt\"\n"},
        {"<map><name>k</name><value/></map>", "map 1\n  \"k\" = string \"\"\n"},
        {"<map><name/><value>1</value><name>k</name><value>1</value><value>2</value></map>",
         "map 2\n  \"\" = string \"1\"\n  \"k\" = string \"2\"\n"},
        {"<map><name>ZRM_QV_LibName</name><value>My Lib</value></map>",
         "map 1\n  \"ZRM_QV_LibName\" = string \"my_lib\"\n"},
        {"<map><name>ZRM_QV_LibName</name><value><list><string>My Lib</string></list></value></map>",
         "map 1\n  \"ZRM_QV_LibName\" = list 1\n    string \"My Lib\"\n"},
        {"<map><name>ZRM_QV_LibList</name><value><list><string>Lib A</string><string>Lib "
         "B</string></list></value>"
         "<name>Lib A</name><value>entry</value></map>",
         "map 2\n  \"ZRM_QV_LibList\" = list 2\n    string \"lib_a\"\n    string \"lib_b\"\n"
         "  \"lib_a\" = string \"entry\"\n"},
        {"<map><name>ZRM_QV_LibList</name><value><list/></value><name>X</name><value>1</value></map>",
         "map 2\n  \"X\" = string \"1\"\n  \"ZRM_QV_LibList\" = list 0\n"},
        {"<map><name>ZRM_QV_LibList</name><value>Lib A</value><name>Lib A</name><value>1</value></map>",
         "map 2\n  \"Lib A\" = string \"1\"\n  \"ZRM_QV_LibList\" = string \"Lib A\"\n"},
        {"<map><name>ZRM_QV_LibList</name><value><list><map/><other/><string>Lib "
         "B</string></list></value></map>",
         "map 1\n  \"ZRM_QV_LibList\" = list 1\n    string \"lib_b\"\n"},
        // Moving an entry onto the key where another moved entry lies must not free the
        // list that is being walked.
        {"<map><name>ZRM_QV_LibList</name><value><list><string>ZRM_QV_LibList</string>"
         "<string>ZRM_QV_LIBLIST</string></list></value><name>ZRM_QV_LIBLIST</name><value>v</value></map>",
         "map 2\n  \"ZRM_QV_LibList\" = list 2\n    string \"zrm_qv_liblist\"\n    string "
         "\"zrm_qv_liblist\"\n"
         "  \"zrm_qv_liblist\" = string \"v\"\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

// Attributes other than name form a map that becomes the tree's object. An object element replaces
// that map, even with nothing when it is empty, and a later object element replaces an earlier
// one. Its first child element decides: an unknown element there leaves no object, although a
// string follows. This differs from a map value, where unknown elements are skipped.
TEST(PayloadTest, Trees)
{
    // Child names are mapped when the parent is called "library" or "library model" in any case,
    // and the parent's already mapped name is what counts. Under "Library Model", "Library"
    // becomes "library", so its own child "X Y" becomes "x_y". "Keep Me" stays, because its parent
    // is "lib_a".
    const PayloadCase cases[] = {
        {"<tree name=\"n\"/>", "tree \"n\" 0\n"},
        {"<tree/>", "tree \"\" 0\n"},
        {"<tree a=\"1\" name=\"n\" b=\"2\"/>", "tree \"n\" 0\n  object = map 2\n    \"a\" = string \"1\"\n"
                                               "    \"b\" = string \"2\"\n"},
        {"<tree name=\"n\" ZRM_QV_LibName=\"My Lib\"/>",
         "tree \"n\" 0\n  object = map 1\n    \"ZRM_QV_LibName\" = string \"my_lib\"\n"},
        {"<tree name=\"library\"><tree name=\"Lib A\"><tree name=\"Keep Me\"/></tree>text<other/>"
         "<tree name=\"Lib B\"/></tree>",
         "tree \"library\" 2\n  tree \"lib_a\" 1\n    tree \"Keep Me\" 0\n  tree \"lib_b\" 0\n"},
        {"<tree name=\"Library Model\"><tree name=\"Library\"><tree name=\"X Y\"/></tree></tree>",
         "tree \"Library Model\" 1\n  tree \"library\" 1\n    tree \"x_y\" 0\n"},
        {"<tree name=\"t\" a=\"1\"><object><map><name>k</name><value>v</value></map></object></tree>",
         "tree \"t\" 0\n  object = map 1\n    \"k\" = string \"v\"\n"},
        {"<tree a=\"1\"><object/></tree>", "tree \"\" 0\n"},
        {"<tree><object><string>1</string></object><object><other/><string>2</string></object></tree>",
         "tree \"\" 0\n"},
        {"<tree><object>  <string>1</string><string>2</string></object></tree>",
         "tree \"\" 0\n  object = string \"1\"\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

// Without a cols attribute the table grows to the highest index used plus one, so a single cell at
// (4,3) gives 5 x 4. A positive cols fixes the width and drops cells beyond it; cols="0" acts as
// if absent. A row without a column element adds no row. The strings of a list in a cell are
// joined by line breaks, and a later list replaces an earlier one.
TEST(PayloadTest, Tables)
{
    // Numbers read like atoi but saturate, and a missing or unreadable one is 0: " +12abc" is
    // column 12, giving 13 columns. Row -99999999999 becomes -2147483648, which as an unsigned
    // index is 2147483648, hence 2147483649 rows.
    const PayloadCase cases[] = {
        {"<table headerRows=\"1\" headerCols=\"0\"/>", "table 0 x 0 header 1 x 0\n"},
        {"<table headerRows=\"1\" headerCols=\"2\"><row number=\"0\"><column "
         "number=\"3\">ZRM_QV_LibName</column>"
         "</row><row number=\"1\"><column number=\"3\">Lib A</column><column number=\"1\">Lib "
         "C</column></row>"
         "<row number=\"2\"><column number=\"3\">Lib B</column></row></table>",
         "table 3 x 4 header 1 x 2\n  (0,3) \"ZRM_QV_LibName\"\n  (1,1) \"Lib C\"\n  (1,3) \"lib_a\"\n"
         "  (2,3) \"lib_b\"\n"},
        {"<table><row number=\"4\"><column number=\"2\">Before</column><column "
         "number=\"1\">ZRM_QV_LibName</column>"
         "<column number=\"2\">Lib A</column><column number=\"3\">Lib B</column></row></table>",
         "table 5 x 4 header 0 x 0\n  (4,1) \"ZRM_QV_LibName\"\n  (4,2) \"lib_a\"\n  (4,3) \"Lib B\"\n"},
        {"<table><row number=\"0\"><column number=\"0\"><list><string>x</string><string>y</string>"
         "<string>z</string></list></column><column "
         "number=\"1\"><list><string/><string>b</string></list></column>"
         "<column number=\"2\"><list/></column><column "
         "number=\"3\"><list><map/><string>s</string><other/></list>"
         "<list><string>second</string></list></column></row></table>",
         "table 1 x 4 header 0 x 0\n  (0,0) \"x\\ny\\nz\"\n  (0,1) \"b\"\n  (0,2) \"\"\n  (0,3) "
         "\"second\"\n"},
        {"<table><row number=\"0\"><column number=\"0\">\n  <list><string>x</string></list>\n</column></row>"
         "</table>",
         "table 1 x 1 header 0 x 0\n  (0,0) \"\\n  \"\n"},
        {"<table cols=\"5\"><row number=\"0\"><column number=\"7\">far</column><column "
         "number=\"4\">in</column>"
         "</row></table>",
         "table 1 x 5 header 0 x 0\n  (0,4) \"in\"\n"},
        {"<table cols=\"0\"><row number=\"0\"><column number=\"2\">a</column></row></table>",
         "table 1 x 3 header 0 x 0\n  (0,2) \"a\"\n"},
        {"<table><row><column>a</column></row><row number=\"x\"><column number=\" +12abc\">b</column></row>"
         "<other/><row number=\"1\"><other>c</other></row></table>",
         "table 1 x 13 header 0 x 0\n  (0,0) \"a\"\n  (0,12) \"b\"\n"},
        {"<table headerRows=\"99999999999\"><row number=\"-99999999999\"><column "
         "number=\"0\">v</column></row>"
         "</table>",
         "table 2147483649 x 1 header 2147483647 x 0\n  (2147483648,0) \"v\"\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(PayloadTest, RowAndColumnMinusOneAreCellsLikeAnyOther)
{
    // -1 is never taken for a mark; the table counts past it unless unsigned long has 32
    // bits (Windows), where the count stops at the largest number.
    const std::string count = ULONG_MAX > 4294967295UL ? "4294967296" : "4294967295";
    // As an unsigned 32-bit index, -1 is 4294967295, so its cell is listed after column 2 although
    // it was sent first. Both names come out as sent, since no cell here sets a library mark.
    EXPECT_EQ(decoded("<table><row number=\"-1\"><column number=\"-1\">Lib A</column>"
                      "<column number=\"2\">Lib B</column></row></table>"),
              "table " + count + " x " + count
                  + " header 0 x 0\n  (4294967295,2) \"Lib B\"\n"
                    "  (4294967295,4294967295) \"Lib A\"\n");
}

TEST(PayloadTest, NonAsciiTextReachesTheHostInTheLocalCodePage)
{
    // Both list entries must come out the same: the first is sent as raw UTF-8 bytes, the second
    // as decimal and hexadecimal references, where 26481 is U+6771.
    const std::string expected =
        test_support::hostText("list 2\n  string \"Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac\"\n"
                               "  string \"Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac\"\n");
    EXPECT_EQ(decoded("<list><string>Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac</string>"
                      "<string>Z&#xFC;rich &#x2013; &#26481;&#x4EAC;</string></list>"),
              expected);
    // A payload handed over directly keeps the encoding it declares.
    EXPECT_EQ(decoded("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>Z\xfcrich</string>"),
              test_support::hostText("string \"Z\xc3\xbcrich\"\n"));
}

// The high surrogate is 0xD83D (55357) and the low one 0xDE00 (56832): 0x10000 + 0x3D * 0x400 +
// 0x200 = 0x1F600. In the expected text the c after the character is written \x63, because a plain
// c would be read as one more digit of the escape \x80.
TEST(PayloadTest, SurrogatePairReferencesReadAsOneCharacter)
{
    // U+1F600 written as the references to its two UTF-16 surrogates, wherever a reference
    // may stand.
    const PayloadCase cases[] = {
        {"<string>smile &#xD83D;&#xDE00;!</string>", "string \"smile \xf0\x9f\x98\x80!\"\n"},
        {"<list><string>a</string><string>b&#55357;&#56832;c</string><string>d</string></list>",
         "list 3\n  string \"a\"\n  string \"b\xf0\x9f\x98\x80\x63\"\n  string \"d\"\n"},
        {"<map><name>&#xd83d;&#xde00;</name><value>v</value></map>",
         "map 1\n  \"\xf0\x9f\x98\x80\" = string \"v\"\n"},
        {"<tree name=\"&#xD83D;&#xDE00;\"/>", "tree \"\xf0\x9f\x98\x80\" 0\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

// XML allows no reference to a surrogate, so parsing stops there. Text before the reference is
// kept, hence "b", while "d" is never reached. Inside a start tag the element itself is not
// created, so the tree case gives null.
TEST(PayloadTest, LoneSurrogateReferencesStillEndTheText)
{
    // Not well-formed from the reference on, exactly as before the pairs were joined.
    const char* const cut = "list 2\n  string \"a\"\n  string \"b\"\n";
    // Only a high surrogate directly followed by a low one is joined. The rows break this by a
    // missing half, reversed order, a letter or a space in between, and two highs in a row.
    const PayloadCase cases[] = {
        {"<list><string>a</string><string>b&#xD83D;c</string><string>d</string></list>", cut},
        {"<list><string>a</string><string>b&#xDE00;c</string><string>d</string></list>", cut},
        {"<list><string>a</string><string>b&#xDE00;&#xD83D;c</string><string>d</string></list>", cut},
        {"<list><string>a</string><string>b&#xD83D;c&#xDE00;</string><string>d</string></list>", cut},
        {"<list><string>a</string><string>b&#xD83D; &#xDE00;c</string><string>d</string></list>", cut},
        {"<list><string>a</string><string>b&#55357;&#55357;c</string><string>d</string></list>", cut},
        {"<string>a&#xD83D;</string>", "string \"a\"\n"},
        {"<tree name=\"&#xD83D;\"/>", "null\n"},
    };
    expectAll(std::begin(cases), std::end(cases));
}

}  // namespace
