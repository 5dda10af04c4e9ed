#include "AxisServer.h"

#include "Command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<AxisServer> gServer;  // made on first use

// Stops the server, if one was started, when the program's tests are done.
class AxisEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (gServer) gServer->stop();
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AxisEnvironment);

const int kJavaMissingStatus = 3;  // axis-server.sh start: no java or no Axis

}  // namespace

AxisServer& axisServer()
{
    if (!gServer) {
        gServer.reset(new AxisServer);
        gServer->start();
    }
    return *gServer;
}

void AxisServer::start()
{
    mStateDir = makeTemporaryFolder("vavezova-axis-");
    const CommandResult started =
        runCommand(VAVEZOVA_AXIS_SCRIPT, {"start", mStateDir, VAVEZOVA_AXIS_CLASSES});
    if (started.exitStatus == 0) {
        const int port = std::atoi(started.out.c_str());
        mServiceUrl = "http://127.0.0.1:" + std::to_string(port) + "/axis/services/PayloadService";
        return;
    }
    mJavaMissing = started.exitStatus == kJavaMissingStatus;
    mUnavailable =
        (mJavaMissing ? "skipped, Java is not installed: " : "Axis server did not start: ") + started.err;
}

void AxisServer::stop()
{
    if (mStateDir.empty()) {
        return;
    }
    runCommand(VAVEZOVA_AXIS_SCRIPT, {"stop", mStateDir});
    std::filesystem::remove_all(mStateDir);
    mStateDir.clear();
}
