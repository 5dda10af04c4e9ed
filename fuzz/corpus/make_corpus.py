#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into the folders beside this script.

Small real inputs: payloads of every kind, SOAP envelopes of the shape real services send
(soapenv:Envelope / soapenv:Body / ns1:getXResponse / getXReturn, the payload escaped as
text), archives made by Info-ZIP zip and by Python's zipfile, and their base64 texts.
Needs python3 and zip. Run it again after changing it; the output changes only in the
times that Info-ZIP records for its streamed entry.
"""

import base64
import io
import os
import shutil
import subprocess
import tempfile
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

PAYLOADS = {
    "string": "<string>hello world</string>",
    "string-utf8": '<?xml version="1.0" encoding="UTF-8"?><string>Z\u00fcrich \u2013 \u6771\u4eac</string>',
    "string-latin1-ref": '<?xml version="1.0" encoding="ISO-8859-1"?><string>Z&#xFC;rich</string>',
    "list": "<list><string>a</string><string>b</string><list><string>c</string></list></list>",
    "map": "<map><name>key</name><value><string>v</string></value>"
           "<name>plain</name><value>text</value>"
           "<name>ZRM_QV_LibName</name><value>My Lib</value></map>",
    "map-liblist": "<map><name>ZRM_QV_LibList</name><value><list><string>Lib A</string>"
                   "<string>Lib B</string></list></value>"
                   "<name>Lib A</name><value><string>a</string></value></map>",
    "tree": '<tree name="Library Model" ZRM_QV_LibName="My Lib" color="red">'
            "<object><string>wrapped</string></object>"
            '<tree name="Lib A"/><tree name="Lib B"><object><list/></object></tree></tree>',
    "table": '<table headerRows="1" headerCols="1" cols="3">'
             '<row number="0"><column number="0">h</column><column number="1">ZRM_QV_LibName</column></row>'
             '<row number="1"><column number="0">r1</column><column number="1">Lib A</column>'
             '<column number="2"><list><string>x</string><string>y</string></list></column></row>'
             "</table>",
    "nested": '<list><map><name>t</name><value><tree name="n"><object><table headerRows="0" headerCols="0">'
              '<row number="2"><column number="4">c</column></row></table></object></tree></value></map>'
              "<string/></list>",
    "string-surrogate-refs": "<string>&#xD83D;&#xDE00; &#55357;&#56832; &#xde00;&#xD83D; &#xD83D;x</string>",
    "deep-lists": "<list>" * 300 + "<string>deep</string>" + "</list>" * 300,
    "doctype-entities": '<!DOCTYPE string [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]>'
                        "<string>&b;</string>",
}


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def envelope(carriers, response="ns1:getXResponse"):
    body = "".join("<%s xsi:type=\"xsd:string\">%s</%s>" % (tag, escape(text), tag)
                   for tag, text in carriers)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
            '<soapenv:Body><%s soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" '
            'xmlns:ns1="urn:vavezova">%s</%s></soapenv:Body></soapenv:Envelope>'
            % (response, body, response))


def info_zip(payload, *flags, stream=False):
    """An archive made by Info-ZIP zip; streamed to a pipe it carries a data descriptor."""
    with tempfile.TemporaryDirectory() as tmp:
        if stream:
            return subprocess.run(["zip", "-q", *flags, "-", "-"], input=payload.encode("utf-8"),
                                  stdout=subprocess.PIPE, check=True).stdout
        with open(os.path.join(tmp, "payload.xml"), "wb") as f:
            f.write(payload.encode("utf-8"))
        os.utime(os.path.join(tmp, "payload.xml"), (1577836800, 1577836800))
        subprocess.run(["zip", "-q", "-X", *flags, "out.zip", "payload.xml"], cwd=tmp, check=True)
        with open(os.path.join(tmp, "out.zip"), "rb") as f:
            return f.read()


def python_zip(entries, method, comment=b""):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as z:
        for name, text in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, text)
        z.comment = comment
    return out.getvalue()


def mime(data):
    text = base64.b64encode(data).decode("ascii")
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + "\r\n"


def main():
    for target in ("soap_plain", "soap_compressed", "data_plain", "data_compressed", "base64", "zip"):
        shutil.rmtree(os.path.join(HERE, target), ignore_errors=True)

    for kind, payload in PAYLOADS.items():
        write("data_plain", kind + ".xml", payload)
        write("soap_plain", kind + ".xml", envelope([("getXReturn", payload)]))
    write("soap_plain", "init.xml", envelope([("initAPIReturn", PAYLOADS["map"])], "ns1:initAPIResponse"))
    write("soap_plain", "two-carriers.xml",
          envelope([("getXReturn", PAYLOADS["string"]), ("getYReturn", PAYLOADS["list"])]))
    # As Axis 1.4 writes a character beyond U+FFFF: references to its surrogates in the envelope.
    write("soap_plain", "axis-surrogates.xml", envelope([("getXReturn", "<string>@</string>")]).replace(
        "@", "&#xD83D;&#xDE00;&#xDBFF;&#xDFFF;"))
    write("soap_plain", "cdata.xml", envelope([("getXReturn", "")]).replace(
        "></getXReturn>", "><![CDATA[%s]]></getXReturn>" % PAYLOADS["tree"]))

    archives = {
        "zip-deflated-list": info_zip(PAYLOADS["list"]),
        "zip-stored-map": info_zip(PAYLOADS["map"], "-0"),
        "zip-stream-tree": info_zip(PAYLOADS["tree"], "-9", stream=True),
        "zip-deflated-table": info_zip(PAYLOADS["table"]),
        "py-stored-string": python_zip([("p.xml", PAYLOADS["string"])], zipfile.ZIP_STORED),
        "py-deflated-nested": python_zip([("p.xml", PAYLOADS["nested"])], zipfile.ZIP_DEFLATED),
        "py-two-entries": python_zip([("a.xml", PAYLOADS["string"]), ("b.xml", PAYLOADS["map-liblist"])],
                                     zipfile.ZIP_DEFLATED),
        "py-comment": python_zip([("p.xml", PAYLOADS["string-utf8"])], zipfile.ZIP_DEFLATED, b"c" * 100),
        "py-empty-entry": python_zip([("dir/", ""), ("p.xml", PAYLOADS["list"])], zipfile.ZIP_STORED),
        "py-no-entries": python_zip([], zipfile.ZIP_STORED),
    }
    archives["prefixed"] = b"#" * 100 + archives["zip-deflated-list"]
    for name, data in archives.items():
        write("zip", name + ".zip", data)
        write("data_compressed", name + ".zip", data)
        write("base64", name + ".txt", base64.b64encode(data))
    write("base64", "mime.txt", mime(archives["zip-deflated-table"]))
    write("base64", "blanks.txt", " \t".join(base64.b64encode(b"any bytes at all").decode("ascii")))
    write("base64", "top-bit.txt", bytes(c | 0x80 for c in base64.b64encode(b"top bit set")))
    write("base64", "leftover.txt", "QUJD" "RA")

    for name in ("zip-deflated-list", "zip-stream-tree", "py-two-entries"):
        write("soap_compressed", name + ".xml",
              envelope([("getXReturn", base64.b64encode(archives[name]).decode("ascii"))]))
    write("soap_compressed", "mime.xml",
          envelope([("getXReturn", mime(archives["zip-deflated-table"]))]))


if __name__ == "__main__":
    main()
