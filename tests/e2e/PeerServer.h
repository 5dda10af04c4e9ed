#pragma once

#include <string>

// The Apache Axis server of the end-to-end tests: started once per test program, on
// 127.0.0.1 and a free port, by tests/e2e/axis/axis-server.sh, and stopped by its process
// id when the program's tests are done.
//
// Tests call axisServer() from their SetUp and skip when it reports Java missing.
class AxisServer {
public:
    // The service's address, e.g. "http://127.0.0.1:41975/axis/services/PayloadService".
    const std::string& serviceUrl() const { return mServiceUrl; }
    // Why there is no server: empty when it runs.
    const std::string& unavailable() const { return mUnavailable; }
    // True when the reason is that Java is not installed (the tests then skip).
    bool javaMissing() const { return mJavaMissing; }

    void start();
    void stop();

private:
    std::string mStateDir;
    std::string mServiceUrl;
    std::string mUnavailable;
    bool mJavaMissing = false;
};

// The program's server, started on first use.
AxisServer& axisServer();

// In a test's SetUp: skips the test when Java is missing, fails it when the server could
// not be started for another reason.
#define REQUIRE_AXIS_SERVER()                                                                                \
  do {                                                                                                       \
    if (axisServer().javaMissing()) GTEST_SKIP() << axisServer().unavailable();                              \
    ASSERT_EQ(axisServer().unavailable(), "");                                                               \
  } while (false)
