#include "GsoapServer.h"

PeerServer& gsoapServer()
{
    static PeerServer server("gSOAP", VAVEZOVA_PEER_SCRIPT, {VAVEZOVA_GSOAP_SERVER, "600"}, "/");
    return server;
}
