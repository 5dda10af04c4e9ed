#pragma once

#include <string>
#include <vector>

// A SOAP peer of the end-to-end tests, a server process: started once per test program,
// on 127.0.0.1 and a free port, by its script's "start STATE_DIR ARGUMENT..." (which
// prints the port), and stopped by its "stop STATE_DIR", which ends it by its process id,
// when the program's tests are done.
//
// Tests call their peer's function (axisServer(), gsoapServer()) from their SetUp through
// REQUIRE_PEER_SERVER.
class PeerServer {
public:
    // script's start gets startArguments after the state folder; the service is at path
    // on the server (e.g. "/axis/services/PayloadService"). Exit status 3 of the start
    // means that what the peer needs is not installed here (the tests then skip).
    PeerServer(std::string name, std::string script, std::vector<std::string> startArguments,
               std::string path);

    // The service's address, e.g. "http://127.0.0.1:41975/axis/services/PayloadService".
    const std::string& serviceUrl() const { return mServiceUrl; }
    // Why there is no server: empty when it runs.
    const std::string& unavailable() const { return mUnavailable; }
    // True when the reason is that the peer's software is not installed.
    bool softwareMissing() const { return mSoftwareMissing; }

    // Starts the server, once; stops it when the program's tests are done.
    void start();
    void stop();

private:
    std::string mName;
    std::string mScript;
    std::vector<std::string> mStartArguments;
    std::string mPath;
    bool mStarted = false;
    std::string mStateDir;
    std::string mServiceUrl;
    std::string mUnavailable;
    bool mSoftwareMissing = false;
};

// In a test's SetUp: starts the peer on first use, skips the test when the peer's software
// is missing, fails it when the server could not be started for another reason.
#define REQUIRE_PEER_SERVER(server)                                                                          \
  do {                                                                                                       \
    (server).start();                                                                                        \
    if ((server).softwareMissing()) GTEST_SKIP() << (server).unavailable();                                  \
    ASSERT_EQ((server).unavailable(), "");                                                                   \
  } while (false)
