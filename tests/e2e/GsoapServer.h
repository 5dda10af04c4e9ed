#pragma once

#include "PeerServer.h"

// The gSOAP server of the end-to-end tests (tests/e2e/gsoap), serving getPlain alone.
PeerServer& gsoapServer();
