#pragma once

#include <string>

// Requests getNothing, an operation that the peer at serviceUrl does not serve, through a
// manager with an outcome listener, and checks (with gtest's EXPECTs) that it ends as an
// answer of status 500 whose body, a SOAP fault naming the operation, reaches the
// listener whole, and that the decoder gives null for that body.
void expectUnknownOperationAnsweredWithAFault(const std::string& serviceUrl);
