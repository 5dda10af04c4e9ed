#!/usr/bin/env bash
# Remakes the examples from the payloads in payloads/:
# - responses/: SOAP responses in the shape an Apache Axis service answers with
#   (rpc/encoded: ns1:<operation>Response holding <operation>Return); the compressed one is
#   the base64 text of an archive made by Info-ZIP's zip;
# - requests/: requests for the end-to-end test service (tests/e2e/axis), which answers
#   getPlain with the payload it was sent and getCompressed with it zipped.
set -euo pipefail
cd "$(dirname "$0")"

xml_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

# request OPERATION < payload text
request() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
  printf ' <soapenv:Body>\n'
  printf '  <ns1:%s soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:vavezova-e2e">\n' "$1"
  printf '   <payload xsi:type="xsd:string">'
  xml_text | tr -d '\n'
  printf '</payload>\n'
  printf '  </ns1:%s>\n' "$1"
  printf ' </soapenv:Body>\n'
  printf '</soapenv:Envelope>\n'
}

# envelope OPERATION RESPONSE_ELEMENT RETURN_ELEMENT < payload text
envelope() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
  printf ' <soapenv:Body>\n'
  printf '  <ns1:%s soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:example-catalog">\n' "$1"
  printf '   <%s xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">' "$2"
  xml_text | tr -d '\n'
  printf '</%s>\n' "$2"
  printf '  </ns1:%s>\n' "$1"
  printf ' </soapenv:Body>\n'
  printf '</soapenv:Envelope>\n'
}

envelope getLibraryCatalogResponse getLibraryCatalogReturn \
  <payloads/library-catalog.xml >responses/library-catalog.xml
envelope initAPIResponse initAPIReturn \
  <payloads/session.xml >responses/init-session.xml

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp payloads/price-table.xml "$work/price-table.xml"
(cd "$work" && zip -q -X -9 price-table.zip price-table.xml)
base64 -w0 "$work/price-table.zip" | envelope getPriceTableResponse getPriceTableReturn \
  >responses/price-table.compressed.xml

request getPlain <payloads/library-catalog.xml >requests/getPlain-library-catalog.xml
request getCompressed <payloads/price-table.xml >requests/getCompressed-price-table.xml
