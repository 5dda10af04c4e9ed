// Why a decode gave no object, as a host asks it through the public calls that take a
// QVDecodeResult: each kind of failure, its position or fault fields, and a decode that
// succeeds, from SOAP responses and payload texts.
#include <vavezova/QVDecodeResult.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The parts are joined as adjacent string literals, so body has to be a literal too. Only the
// prefix soapenv is declared here; a case that needs another one declares it itself.
#define ENVELOPE(body)                                                                                       \
  "<?xml version=\"1.0\"?><soapenv:Envelope "                                                                \
  "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">" body "</soapenv:Envelope>"
#define RESPONSE(carrier)                                                                                    \
  ENVELOPE("<soapenv:Body><ns1:getPlainResponse xmlns:ns1=\"urn:PayloadService\">" carrier                   \
           "</ns1:getPlainResponse></soapenv:Body>")

// One decode and all that its result has to hold. The rows of kCases are filled by position, so a
// field added or moved here changes every row.
struct ResultCase {
    const char* name;
    bool payload;  // a payload text, not a SOAP response
    bool compressed;
    const char* text;
    QVDecodeResult::Status status;
    // Only the start is compared, since the wording of the XML parser may follow it.
    const char* description;  // the start of the description
    unsigned long line, column;
    // Filled for SOAP faults alone. The 1.1 case expects the code without its surrounding spaces
    // and the detail as joined text, "stack 1" from "stack <b>1</b>". The 1.2 case takes the outer
    // Value, not the one in Subcode, and the first of two Text elements.
    const char* faultFields[4];  // code, string, actor, detail
    int archiveCode;
};

// Some rows turn on one detail. In no_body the element is SOAP-ENV:Body, which does not count as
// soapenv:Body. In carried_archive_damaged the text AAAAAAAA is valid base64, but its six zero
// bytes are no archive. The Incomplete row is the one failure that still gives an object: the list
// read up to the cut.
const ResultCase kCases[] = {
    {"decoded",
     false,
     false,
     RESPONSE("<getPlainReturn>&lt;string&gt;v&lt;/string&gt;</getPlainReturn>"),
     QVDecodeResult::Decoded,
     "",
     0,
     0,
     {"", "", "", ""},
     0},
    {"empty", false, false, " \n", QVDecodeResult::Empty, "the response is empty", 0, 0, {"", "", "", ""}, 0},
    {"not_well_formed",
     false,
     false,
     "<a>\n  <b></a>",
     QVDecodeResult::NotWellFormed,
     "not a SOAP response: not well-formed XML: ",
     2,
     8,
     {"", "", "", ""},
     0},
    {"document_type",
     false,
     false,
     "<!DOCTYPE a><a/>",
     QVDecodeResult::NotRead,
     "not a SOAP response: it has a document type declaration",
     0,
     0,
     {"", "", "", ""},
     0},
    {"soap11_fault",
     false,
     false,
     ENVELOPE("<soapenv:Body><soapenv:Fault><faultcode> soapenv:Server </faultcode><faultstring>No such "
              "operation</faultstring><faultactor>urn:a</faultactor><detail><e>stack <b>1</b></e></detail>"
              "</soapenv:Fault></soapenv:Body>"),
     QVDecodeResult::SoapFault,
     "the service answered with a SOAP fault: No such operation",
     0,
     0,
     {"soapenv:Server", "No such operation", "urn:a", "stack 1"},
     0},
    {"soap12_fault",
     false,
     false,
     ENVELOPE(
         "<soapenv:Body><env:Fault xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Code>"
         "<env:Value>env:Sender</env:Value><env:Subcode><env:Value>m:Bad</env:Value></env:Subcode>"
         "</env:Code><env:Reason><env:Text xml:lang=\"en\">Bad input</env:Text><env:Text xml:lang=\"de\">"
         "Falsch</env:Text></env:Reason><env:Role>urn:r</env:Role><env:Detail>d</env:Detail></env:Fault>"
         "</soapenv:Body>"),
     QVDecodeResult::SoapFault,
     "the service answered with a SOAP fault: Bad input",
     0,
     0,
     {"env:Sender", "Bad input", "urn:r", "d"},
     0},
    {"no_body",
     false,
     false,
     ENVELOPE("<SOAP-ENV:Body/>"),
     QVDecodeResult::NotSoap,
     "no soapenv:Body element",
     0,
     0,
     {"", "", "", ""},
     0},
    {"no_carrier",
     false,
     false,
     RESPONSE("<other>x</other>"),
     QVDecodeResult::NoCarrier,
     "no carrying element in ns1:getPlainResponse",
     0,
     0,
     {"", "", "", ""},
     0},
    {"payload_undecoded",
     false,
     false,
     RESPONSE("<getPlainReturn>&lt;nothing/&gt;</getPlainReturn>"),
     QVDecodeResult::PayloadUndecoded,
     "the payload in getPlainReturn decoded to nothing",
     0,
     0,
     {"", "", "", ""},
     0},
    {"carried_archive_damaged",
     false,
     true,
     RESPONSE("<getPlainReturn>AAAAAAAA</getPlainReturn>"),
     QVDecodeResult::ArchiveFault,
     "the compressed payload in getPlainReturn is not a readable ZIP archive",
     0,
     0,
     {"", "", "", ""},
     6},
    {"payload_decoded",
     true,
     false,
     "<list><string>a</string></list>",
     QVDecodeResult::Decoded,
     "",
     0,
     0,
     {"", "", "", ""},
     0},
    {"payload_cut_short",
     true,
     false,
     "<list><string>a</string>\n<str",
     QVDecodeResult::Incomplete,
     "the text is not well-formed XML: ",
     2,
     5,
     {"", "", "", ""},
     0},
    {"payload_not_well_formed",
     true,
     false,
     "<list a=\"1\" a=\"2\"/>",
     QVDecodeResult::NotWellFormed,
     "the payload: not well-formed XML: ",
     1,
     15,
     {"", "", "", ""},
     0},
    {"payload_undecoded_element",
     true,
     false,
     "<nothing/>",
     QVDecodeResult::PayloadUndecoded,
     "no object could be decoded from the payload",
     0,
     0,
     {"", "", "", ""},
     0},
    {"payload_archive_damaged",
     true,
     true,
     "<list/>",
     QVDecodeResult::ArchiveFault,
     "the compressed payload is not a readable ZIP archive",
     0,
     0,
     {"", "", "", ""},
     6},
};

class DecodeResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(DecodeResultTest, TellsWhy)
{
    const ResultCase& c = GetParam();
    QVSerDesSoapData decoder;
    QVDecodeResult result;
    // No case expects this status or the fault code below, so a call that leaves either untouched
    // fails the comparisons.
    result.status = QVDecodeResult::OutOfMemory;  // every field is set afresh
    result.faultCode = "stale";
    // The caller owns the object that either call returns, hence the unique_ptr here and for the
    // second decode below.
    std::unique_ptr<QKObject> object(c.payload ? decoder.deserializeData(c.text, c.compressed, result)
                                               : decoder.deserializeSoapData(c.text, c.compressed, result));
    EXPECT_EQ(object != nullptr,
              c.status == QVDecodeResult::Decoded || c.status == QVDecodeResult::Incomplete);
    EXPECT_EQ(result.status, c.status);
    // Searching backwards from position 0 can match at the very start only: it gives 0 for a
    // prefix and npos for all else.
    EXPECT_EQ(result.description.rfind(c.description, 0), 0u) << result.description;
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(result.column, c.column);
    EXPECT_EQ(result.faultCode, c.faultFields[0]);
    EXPECT_EQ(result.faultString, c.faultFields[1]);
    EXPECT_EQ(result.faultActor, c.faultFields[2]);
    EXPECT_EQ(result.faultDetail, c.faultFields[3]);
    EXPECT_EQ(result.archiveCode, c.archiveCode);
    // The calls without a result give the same object or null.
    std::unique_ptr<QKObject> plain(c.payload ? decoder.deserializeData(c.text, c.compressed)
                                              : decoder.deserializeSoapData(c.text, c.compressed));
    // Compares only whether there is an object, not what it holds.
    EXPECT_EQ(plain != nullptr, object != nullptr);
}

// The generator makes each case's name part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeResultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

}  // namespace
