#include "AxisServer.h"

PeerServer& axisServer()
{
    static PeerServer server("Java", VAVEZOVA_AXIS_SCRIPT, {VAVEZOVA_AXIS_CLASSES},
                             "/axis/services/PayloadService");
    return server;
}
