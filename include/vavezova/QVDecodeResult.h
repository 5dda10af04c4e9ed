#pragma once

#include <string>

// Why a decode gave the object it gave, or none: what QVSerDesSoapData's calls that take a
// result fill in. Modelled on an XML parser's parse result: a status, where it applies a
// position, and one line for a person, which is what `vavezova decode` prints.
struct QVDecodeResult {
    enum Status {
        Decoded = 0,       // an object came out
        Empty,             // the text is empty or blank
        NotWellFormed,     // not well-formed XML: line and column of the parser's first fatal error
        NotRead,           // XML that the library does not read: a document type declaration,
                           // an XML version other than 1.0 and 1.1, a parser that could not start
        NotSoap,           // no soapenv:Body, or no response element in it
        SoapFault,         // the body holds a SOAP fault: the fault fields below
        NoCarrier,         // no carrying element in the response element, or one without text
        PayloadUndecoded,  // the payload text does not describe an object
        ArchiveFault,      // a compressed payload whose archive could not be read: archiveCode
        OutOfMemory,       // memory ran out; nothing was kept
        Incomplete         // an object came out of text that is not well-formed XML (a response
                           // cut short, a truncated file): it holds what came before line
                           // and column, where the parser's first fatal error is
    };

    Status status = Decoded;
    unsigned long line = 0;  // NotWellFormed, Incomplete: 1-based line and column of the error
    unsigned long column = 0;
    std::string description;  // one line, control characters escaped; empty when Decoded

    // SoapFault: the first fault's texts, empty when absent: faultcode, faultstring,
    // faultactor and detail (SOAP 1.1), or Code/Value, Reason/Text, Role and Detail (1.2).
    std::string faultCode;
    std::string faultString;
    std::string faultActor;
    std::string faultDetail;

    // ArchiveFault: the archive reader's result code (6 damaged, 7 data past the end,
    // 8 unsupported, 18 inflate error, 4 no entry).
    int archiveCode = 0;
};
