#pragma once

#include "PeerServer.h"

// The Apache Axis server of the end-to-end tests (tests/e2e/axis/axis-server.sh), whose
// service is PayloadService.java; the tests skip when Java is missing.
PeerServer& axisServer();

#define REQUIRE_AXIS_SERVER() REQUIRE_PEER_SERVER(axisServer())
