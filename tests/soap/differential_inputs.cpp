/*
 * Gathers the inputs on which the public decoding calls are compared with a reference path over
 * the DOM, and makes the comparison. Inputs come from fixture, example and fuzz corpus folders,
 * then from shapes built in code; each carries its bytes and the form they are decoded in: as a
 * response or a payload, compressed or not, and whether the bytes are a raw archive. A caller
 * picks lengths for an input, and at each length the cut bytes are turned into the text of a call,
 * decoded on both paths, and the outcomes compared whole.
 */
#include "soap/differential_inputs.h"

#include "fuzz/FuzzEntries.h"
#include "testkit/PayloadShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and archive bytes as they are on disk. A file that cannot be opened
// reads as empty.
std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A count of zero or less gives an empty text.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The default for the two builders below; a case that tests another version or encoding passes its
// own declaration in its place.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A response whose body holds body, or whose one carrying element holds carried (already
// escaped).
std::string envelopeAroundBody(const std::string& body, const std::string& declaration = kDeclaration)
{
    return declaration
           + "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           + body + "</soapenv:Body></soapenv:Envelope>";
}

// Markup in carried that is not escaped becomes elements of the envelope, which some of the cases
// below use on purpose.
std::string carrying(const std::string& carried, const std::string& declaration = kDeclaration)
{
    return envelopeAroundBody("<ns1:getXResponse xmlns:ns1=\"urn:x\"><getXReturn>" + carried
                                  + "</getXReturn></ns1:getXResponse>",
                              declaration);
}

// The files of folder, sorted, each as an input of the given form.
void addFolder(std::vector<DifferentialInput>& inputs, const fs::path& folder, DecodeRoute route,
               bool compressed, bool archive, const std::string& extension = "")
{
    // The order in which a directory is listed is unspecified, so the paths are sorted to give the
    // inputs the same order on each run.
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        // An empty extension takes every regular file; otherwise it is compared with its dot, as
        // in ".xml". Subfolders are not entered.
        if (item.is_regular_file() && (extension.empty() || item.path().extension() == extension))
            files.push_back(item.path());
    }
    // An empty folder, or one without the extension, is a failure, so that inputs cannot drop out
    // unnoticed. A missing folder throws from the iterator above.
    EXPECT_FALSE(files.empty()) << folder;
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        inputs.push_back({file.string(), readBytes(file), route, compressed, archive});
}

// The saved fuzz findings of the decoding half, each in the form of the entry that its
// name starts with (fuzz/FuzzEntries.h); the folder exists once there is one.
void addRegressions(std::vector<DifferentialInput>& inputs, const fs::path& folder)
{
    // Unlike the folders of addFolder, this one may be missing without a failure.
    if (!fs::exists(folder)) return;
    // Only data_compressed has archive set: its findings are the archive's own bytes, which
    // entryText encodes as base64. A soap_compressed finding is the response text itself and is
    // passed on unchanged.
    const struct {
        const char* entry;
        DifferentialForm form;
    } forms[] = {
        {"soap_plain", {DecodeRoute::Envelope, false, false}},
        {"soap_compressed", {DecodeRoute::Envelope, true, false}},
        {"data_plain", {DecodeRoute::Payload, false, false}},
        {"data_compressed", {DecodeRoute::Payload, true, true}},
    };
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder)) files.push_back(item.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        // The entry is what stands before the first dash: "data_plain-1" gives "data_plain".
        // Without a dash find gives npos, and the whole name is taken.
        const std::string entry = name.substr(0, name.find('-'));
        std::string bytes = readBytes(file);
        // Here the first byte of the file selects the form and only the rest is decoded. An empty
        // file has no such byte; it falls through to the table, which has no entry of this name,
        // and adds nothing.
        if (entry == "differential" && !bytes.empty()) {
            // The cast keeps a byte above 0x7f in the range 128 to 255 where char is signed.
            const DifferentialForm form = differentialForm(static_cast<std::uint8_t>(bytes[0]));
            inputs.push_back({file.string(), bytes.substr(1), form.route, form.compressed, form.archive});
            continue;
        }
        // A file whose name matches no entry is left out.
        for (const auto& f : forms) {
            if (entry == f.entry)
                inputs.push_back({file.string(), bytes, f.form.route, f.form.compressed, f.form.archive});
        }
    }
}

// Adds the payload twice: bare, and escaped as the text of a carrying element. The second passes
// through two parses, and its cuts fall in the envelope as well.
void addPayload(std::vector<DifferentialInput>& inputs, const std::string& name, const std::string& payload)
{
    inputs.push_back({"payload: " + name, payload, DecodeRoute::Payload, false, false});
    inputs.push_back(
        {"response: " + name, carrying(escapedText(payload)), DecodeRoute::Envelope, false, false});
}

// Takes the response as it stands, without escaping or wrapping, and always uncompressed.
void addResponse(std::vector<DifferentialInput>& inputs, const std::string& name, const std::string& response)
{
    inputs.push_back({"response: " + name, response, DecodeRoute::Envelope, false, false});
}

// Shapes that no fixture holds: what a parser may stumble over, and what ends a parse
// early on one path.
void addHostileShapes(std::vector<DifferentialInput>& inputs)
{
    // The string is element 256 in depth, the deepest that still decodes. The next two inputs put
    // a list at that depth and one below it.
    addPayload(inputs, "255 nested lists",
               repeated("<list>", 255) + "<string>d</string>" + repeated("</list>", 255));
    addPayload(inputs, "256 nested lists", repeated("<list>", 256) + repeated("</list>", 256));
    addPayload(inputs, "257 nested lists", repeated("<list>", 257) + repeated("</list>", 257));
    // Each repetition leaves four elements open, map, value, tree and object, as name is closed
    // again. The 90 repetitions reach depth 360, and the limit of 256 falls right before the 65th
    // map.
    addPayload(inputs, "deep maps and trees",
               repeated("<map><name>k</name><value><tree name=\"t\"><object>", 90) + "<string>x</string>"
                   + repeated("</object></tree></value></map>", 90));
    // Stays under the bound on open elements, so it is the end of the text that stops the scan.
    addPayload(inputs, "1000 nested lists, never closed", repeated("<list>", 1000));
    // The bound of 4,096 open elements, reached and passed, by an element with content and
    // by an empty one.
    for (int open : {4096, 4097}) {
        // The outer list, the open - 2 inner ones and the deepest element make up the count: 1 +
        // 4094 + 1 = 4096. The string b at the end shows whether the scan went on past them.
        for (const char* deepest : {"<x>x</x>", "<x/>"}) {
            addPayload(inputs, std::to_string(open) + " open elements, the last " + deepest,
                       "<list><string>a</string>" + repeated("<list>", open - 2) + deepest
                           + repeated("</list>", open - 2) + "<string>b</string></list>");
        }
    }
    // Elements that each hold an empty one: only the open ones count.
    for (int open : {4095, 4096, 5000}) {
        // The outer list and open - 1 elements d are open together, and the innermost x comes on
        // top. So 4095 just reaches the bound of 4,096, while 4096 already passes it.
        addPayload(inputs, std::to_string(open) + " open elements, each holding an empty one",
                   "<list><string>a</string>" + repeated("<d><x/>", open - 1) + repeated("</d>", open - 1)
                       + "<string>b</string></list>");
    }
    addPayload(inputs, "100000 nested trees", repeated("<tree>", 100000) + repeated("</tree>", 100000));
    // The junk is closed properly, yet its 5,000 levels pass the bound, so the second carrier lies
    // beyond the point where the scan ends.
    addResponse(
        inputs, "nested junk between carriers",
        envelopeAroundBody("<ns1:getXResponse><getXReturn>&lt;string&gt;a&lt;/string&gt;</getXReturn>"
                           + repeated("<a>", 5000) + repeated("</a>", 5000)
                           + "<getXReturn>&lt;string&gt;b&lt;/string&gt;</getXReturn></ns1:getXResponse>"));
    // The same depth, but met while the carrier's own text is being collected.
    addResponse(inputs, "nested junk inside a carrier",
                carrying("&lt;string&gt;a&lt;/string&gt;" + repeated("<a>", 5000) + repeated("</a>", 5000)));
    // Here the nesting is escaped, so to the envelope it is a single text, and the bound is met in
    // the parse of the payload alone.
    addResponse(inputs, "carrier holds a payload nested past the bound",
                carrying("&lt;list&gt;&lt;string&gt;a&lt;/string&gt;" + repeated("&lt;list&gt;", 5000)
                         + repeated("&lt;/list&gt;", 5000) + "&lt;string&gt;b&lt;/string&gt;&lt;/list&gt;"));
    // Nested entities: b stands for four times a, thus for 16 letters if both are expanded.
    addPayload(inputs, "doctype with entities",
               "<!DOCTYPE list [<!ENTITY a \"aaaa\"><!ENTITY b "
               "\"&a;&a;&a;&a;\">]><list><string>&b;</string></list>");
    addPayload(inputs, "doctype without subset", "<!DOCTYPE string><string>x</string>");
    addResponse(inputs, "doctype in the envelope",
                "<!DOCTYPE soapenv:Envelope [<!ENTITY e \"x\">]>"
                    + carrying("&lt;string&gt;&e;&lt;/string&gt;"));
    for (const char* version : {"1.5", "1.1", "2.0", "1.0"}) {
        const std::string declaration = std::string("<?xml version=\"") + version + "\"?>";
        addPayload(inputs, std::string("version ") + version,
                   declaration + "<list><string>v</string></list>");
        addResponse(inputs, std::string("envelope version ") + version,
                    carrying("&lt;string&gt;v&lt;/string&gt;", declaration));
    }
    // The bytes c2 85 are U+0085, a line end in XML 1.1 but not in 1.0. The literal is split
    // because the b after it would otherwise be read as one more hex digit of the escape; the same
    // holds for the other split literals below.
    addPayload(inputs, "version 1.1 with NEL",
               "<?xml version=\"1.1\"?><string>a\xc2\x85"
               "b\r\nc</string>");
    // The byte fc is a letter in ISO-8859-1 but cannot stand in UTF-8, so the text is readable
    // only if the declaration is followed.
    addPayload(inputs, "declared ISO-8859-1",
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><list><string>Z\xfcrich</string></list>");
    addPayload(inputs, "declared UTF-16, 8-bit text",
               "<?xml version=\"1.0\" encoding=\"UTF-16\"?><string>x</string>");
    // ICU reads CESU-8, in which a surrogate is a character of its own; the scanner refuses a lone one.
    addPayload(inputs, "CESU-8, lone surrogate",
               "<?xml version=\"1.0\" encoding=\"CESU-8\"?><string>a\xed\xa0\x80"
               "b</string>");
    // The bytes ed a0 80 stand for U+D800, the first half of a surrogate pair, here without its
    // second half.
    addResponse(inputs, "CESU-8 envelope, lone surrogate in the carrier",
                carrying("&lt;string&gt;a\xed\xa0\x80"
                         "b&lt;/string&gt;",
                         "<?xml version=\"1.0\" encoding=\"CESU-8\"?>"));
    addPayload(inputs, "unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><string>x</string>");
    addPayload(inputs, "byte order mark", "\xef\xbb\xbf<string>bom</string>");
    // The bytes ff and fe occur nowhere in UTF-8, and c3 opens a sequence of two bytes that the
    // following tag cuts off.
    addPayload(inputs, "invalid UTF-8",
               "<list><string>a\xff\xfe"
               "b</string><string>\xc3</string></list>");
    addPayload(inputs, "control character",
               "<string>a\x01"
               "b</string>");
    // U+10FFFF is the highest code point there is, and U+1F600 takes two units in UTF-16. A
    // reference to character 0 is not allowed in XML, so the text stops being well-formed in the
    // second string.
    addPayload(inputs, "character references",
               "<list><string>&#x10FFFF;&#x1F600;&#65;&#xFC;</string><string>&#0;</string></list>");
    addPayload(inputs, "unknown entity", "<string>&nope;</string>");
    // Comments, CDATA sections, processing instructions and references each break a text into
    // parts, and both paths have to join the same parts.
    addPayload(inputs, "texts split by markup",
               "<list><string>a<!--c-->b</string><string>a<![CDATA[b]]>c</string><string><?pi x?>t</string>"
               "<string>a&amp;b&lt;c</string><string><![CDATA[only]]></string>text<other/></list>");
    addPayload(inputs, "whitespace around elements", "\n <list>\n <string> s </string>\n </list>\n ");
    addPayload(inputs, "mismatched end tag", "<list><string>a</list></string>");
    addPayload(inputs, "text after the document element", "<list/>trailing");
    addPayload(inputs, "two document elements", "<string>a</string><string>b</string>");
    addPayload(inputs, "attribute without quotes", "<tree name=x/>");
    addPayload(inputs, "duplicate attribute", "<tree name=\"a\" name=\"b\"/>");
    addPayload(inputs, "namespaced names", "<ns:list xmlns:ns=\"urn:x\"><string>a</string></ns:list>");
    // Covers a value before any name, two values for one name, names without a value, and an empty
    // name and value.
    addPayload(inputs, "map shapes",
               "<map><value>orphan</value><name>k</name><value>1</value><value>2</value><name>n</name>"
               "<name>ZRM_QV_LibName</name><value>My Lib</value><name>ZRM_QV_LibList</name><value><list>"
               "<string>Lib A</string><string>ZRM_QV_LibList</string></list></value><name>Lib A</name>"
               "<value><other/>t</value><name/><value/></map>");
    addPayload(
        inputs, "tree shapes",
        "<tree a=\"1\" name=\"Library Model\" ZRM_QV_LibName=\"My Lib\" b=\"&amp;\"><object>  "
        "<string>1</string>"
        "</object><object><string>2</string></object><tree name=\"Library\"><tree name=\"X Y\"/></tree>"
        "text<other/><tree/></tree>");
    addPayload(
        inputs, "table shapes",
        "<table headerRows=\"99999999999\" headerCols=\"-1\" cols=\"3\"><row number=\"-1\">"
        "<column number=\"-1\">"
        "Lib A</column><column number=\"4294967295\">b</column></row><row><column>a</column></row>"
        "<row number=\" +12abc\"><column number=\"0\">ZRM_QV_LibName</column><column number=\"1\">Lib B"
        "</column><column number=\"2\"><list><string>x</string><string/></list><list/></column></row>"
        "<other/><row number=\"2\"><other>c</other><column number=\"9\">far</column></row></table>");
    // Texts that the scanner hands over in pieces: longer than its buffers, broken by
    // references, and beyond the Basic Multilingual Plane.
    const std::string longText =
        repeated("long text &amp; more &#xFC; Z\xc3\xbcrich \xf0\x9f\x98\x80 &lt;&#x1F600;", 2500);
    addPayload(inputs, "long text with references",
               "<list><string>" + longText + "</string><string>" + longText + "</string></list>");
    // Characters at the edges of each UTF-8 length, at every offset of short texts.
    std::string offsets = "<list>";
    // In order: the lowest and highest character of two bytes, the lowest of three, U+FFFD near
    // the top of three, and the lowest of four. The highest of all comes as a reference.
    for (const char* wide :
         {"\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xef\xbf\xbd", "\xf0\x90\x80\x80", "&#x10FFFF;"}) {
        for (int length = 1; length <= 9; ++length) {
            // The wide character counts as one: length 4 at offset 2 gives "aa", the character,
            // then "b". Lengths 1 to 9 make 45 strings for each character.
            for (int at = 0; at < length; ++at)
                offsets += "<string>" + std::string(at, 'a') + wide + std::string(length - at - 1, 'b')
                           + "</string>";
        }
    }
    addPayload(inputs, "wide characters at every offset", offsets + "</list>");
    addPayload(inputs, "table 300 x 5", tablePayload(300, 5));
    addPayload(inputs, "list of 400 strings", listPayload(400));
    addResponse(inputs, "envelope in ISO-8859-1",
                carrying("&lt;string&gt;Z\xfcrich &#xFC; \xe9&lt;/string&gt;",
                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // Attributes on one element: a few, and the bound of 10,000 reached and passed.
    for (int count : {300, 10000, 10001}) {
        // An envelope is a whole response already, so it is added as it is; the other two are
        // payloads and are tried bare and carried.
        for (AttributeHost where : {AttributeHost::String, AttributeHost::Tree, AttributeHost::Envelope}) {
            const std::string text = attributeHeavy(where, count);
            const std::string name = std::to_string(count) + " attributes on the " + attributeHostName(where);
            if (where == AttributeHost::Envelope)
                addResponse(inputs, name, text);
            else
                addPayload(inputs, name, text);
        }
    }

    // Responses: where the carrying elements are, and what their texts hold.
    addResponse(
        inputs, "carriers: last wins, failures replace",
        envelopeAroundBody("<ns1:getAResponse><getAReturn>&lt;string&gt;one&lt;/string&gt;</getAReturn>"
                           "<getAReturn>&lt;list&gt;</getAReturn><x>&lt;list/&gt;</x><getAReturn/>"
                           "<resultget>&lt;list/&gt;</resultget></ns1:getAResponse>"
                           "<ns1:initAPIResponse><initAPIReturn>&lt;string&gt;i&lt;/string&gt;"
                           "</initAPIReturn><getX>&lt;list/&gt;</getX></ns1:initAPIResponse>"));
    addResponse(inputs, "carriers in two bodies and deeper",
                "<e><soapenv:Body><ns1:getX><getX>&lt;list/&gt;</getX></ns1:getX></soapenv:Body><!-- c -->"
                "<soapenv:Body><x><ns1:getY><getY>&lt;string&gt;deep&lt;/string&gt;</getY></ns1:getY></x>"
                "<ns1:getY><getY>&lt;string&gt;last&lt;/string&gt;</getY></ns1:getY></soapenv:Body>"
                "<SOAP-ENV:Body><ns1:getZ><getZ>&lt;list/&gt;</getZ></ns1:getZ></SOAP-ENV:Body></e>");
    addResponse(inputs, "carrier texts split by markup",
                carrying("&lt;list&gt;<!-- c -->&lt;/list&gt;") + carrying("<![CDATA[<string>c</string>]]>")
                    + carrying("<b>&lt;list/&gt;</b>&lt;string&gt;after&lt;/string&gt;"));
    // The declaration is part of the carried text, which is UTF-8 like the envelope around it, so
    // it names another encoding than the bytes were written in. The doubly escaped reference
    // reaches the payload's parse as &#xFC;.
    addResponse(inputs, "carrier holds a payload that declares ISO-8859-1",
                carrying("&lt;?xml version=\"1.0\" encoding=\"ISO-8859-1\"?&gt;&lt;string&gt;Z\xc3\xbcrich"
                         "&amp;#xFC;&lt;/string&gt;"));
    addResponse(inputs, "carrier holds a payload of version 1.5",
                carrying("&lt;?xml version=\"1.5\"?&gt;&lt;string&gt;v&lt;/string&gt;"));
    // Past the depth of 256 that still decodes, but far below the bound on open elements.
    addResponse(inputs, "carrier holds a deep payload",
                carrying(repeated("&lt;list&gt;", 300) + repeated("&lt;/list&gt;", 300)));
    addResponse(
        inputs, "carrier holds a document type",
        carrying("&lt;!DOCTYPE string [&lt;!ENTITY e \"x\"&gt;]&gt;&lt;string&gt;&amp;e;&lt;/string&gt;"));
    // Added directly, because addResponse would mark it as not compressed.
    inputs.push_back({"response: a compressed carrier that is no archive", carrying("not an archive"),
                      DecodeRoute::Envelope, true, false});
}

}  // namespace

std::vector<DifferentialInput> differentialInputs()
{
    const fs::path source = VAVEZOVA_SOURCE_DIR;
    const fs::path corpus = source / "fuzz/corpus";
    std::vector<DifferentialInput> inputs;
    addFolder(inputs, source / "tests/soap/fixtures", DecodeRoute::Envelope, false, false, ".xml");
    addFolder(inputs, source / "examples/payloads", DecodeRoute::Payload, false, false);
    // Marks where the example responses start, so that the loop below sets the compressed flag on
    // these alone and leaves the payloads before them as they are.
    const size_t responses = inputs.size();
    addFolder(inputs, source / "examples/responses", DecodeRoute::Envelope, false, false);
    for (size_t i = responses; i < inputs.size(); ++i)
        inputs[i].compressed = inputs[i].name.find(".compressed.") != std::string::npos;
    addFolder(inputs, corpus / "soap_plain", DecodeRoute::Envelope, false, false);
    addFolder(inputs, corpus / "soap_compressed", DecodeRoute::Envelope, true, false);
    addFolder(inputs, corpus / "data_plain", DecodeRoute::Payload, false, false);
    // The files here and in zip are raw archives, so archive is set; those in base64 are encoded
    // already and go in as they are.
    addFolder(inputs, corpus / "data_compressed", DecodeRoute::Payload, true, true);
    addFolder(inputs, corpus / "zip", DecodeRoute::Payload, true, true);
    addFolder(inputs, corpus / "base64", DecodeRoute::Payload, true, false);
    addFolder(inputs, source / "tests/codec/fixtures/regressions", DecodeRoute::Payload, true, true);
    addRegressions(inputs, source / "tests/soap/fixtures/regressions");
    const fs::path codecFixtures = VAVEZOVA_CODEC_FIXTURES;
    // One folder read three times, since the extension decides the form: archives, their base64
    // text, and plain XML.
    addFolder(inputs, codecFixtures, DecodeRoute::Payload, true, true, ".zip");
    addFolder(inputs, codecFixtures, DecodeRoute::Payload, true, false, ".b64");
    addFolder(inputs, codecFixtures, DecodeRoute::Payload, false, false, ".xml");
    addHostileShapes(inputs);
    return inputs;
}

// An archive is cut first and encoded afterwards, so the decoder gets whole base64 of a shortened
// archive, not base64 that breaks off. The encoding also keeps zero bytes out of the text, which
// is handed over as a C string. A length beyond the size takes all the bytes.
std::string entryText(const DifferentialInput& input, size_t length)
{
    const std::string cut = input.bytes.substr(0, length);
    return input.archive ? base64Text(cut.data(), cut.size()) : cut;
}

// Gives every length from 0 to size if size is at most count, and otherwise count + 1 lengths
// spread evenly, with 0 and size among them. For size 10 and count 4 these are 0, 2, 5, 7 and 10.
// A count of 0 is allowed only with size 0, as the spread divides by it.
std::vector<size_t> cutLengths(size_t size, size_t count)
{
    std::vector<size_t> lengths;
    if (size <= count) {
        for (size_t n = 0; n <= size; ++n) lengths.push_back(n);
        return lengths;
    }
    for (size_t i = 0; i <= count; ++i) lengths.push_back(size * i / count);
    return lengths;
}

size_t expectAgreementOverCuts(const DifferentialInput& input, const std::vector<size_t>& lengths)
{
    for (size_t length : lengths) {
        // Has to stay alive through both decodes, which get a pointer into it. Both paths read
        // this same text, so a difference can only come from the decoding.
        const std::string text = entryText(input, length);
        const DecodeOutcome reference =
            decodeOutcome(DecodePath::DomReference, input.route, text.c_str(), input.compressed);
        const DecodeOutcome outcome =
            decodeOutcome(DecodePath::Public, input.route, text.c_str(), input.compressed);
        if (outcome != reference) {
            ADD_FAILURE() << input.name
                          << (input.route == DecodeRoute::Envelope ? " as a response" : " as a payload")
                          << (input.compressed ? ", compressed" : "") << ", cut after " << length << " of "
                          << input.bytes.size()
                          << " bytes: the paths differ\n--- DOM reference: " << describe(reference)
                          << "--- public entry: " << describe(outcome)
                          << "--- text (first 400 bytes): " << text.substr(0, 400);
            // One failure for each input is enough: the cuts after it would mostly repeat the same
            // difference.
            break;
        }
    }
    return lengths.size();
}
