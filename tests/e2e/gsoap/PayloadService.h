// The gSOAP peer's service, as soapcpp2 reads it: one rpc/encoded operation, getPlain,
// in the namespace of the Axis service, answered with ns1:getPlainResponse carrying
// getPlainReturn.

//gsoap ns1 service name: PayloadService
//gsoap ns1 service style: rpc
//gsoap ns1 service encoding: encoded
//gsoap ns1 service namespace: urn:vavezova-e2e

// The payload as it came.
int ns1__getPlain(char* payload, char** getPlainReturn);
