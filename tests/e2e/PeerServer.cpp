#include "PeerServer.h"

#include "Command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// Stops every server that was started, when the program's tests are done.
class PeerEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (PeerServer* server : started) server->stop();
    }
    std::vector<PeerServer*> started;
};

PeerEnvironment* const gEnvironment = [] {
    PeerEnvironment* environment = new PeerEnvironment;
    ::testing::AddGlobalTestEnvironment(environment);  // which owns it
    return environment;
}();

const int kSoftwareMissingStatus = 3;

}  // namespace

PeerServer::PeerServer(std::string name, std::string script, std::vector<std::string> startArguments,
                       std::string path)
    : mName(std::move(name)),
      mScript(std::move(script)),
      mStartArguments(std::move(startArguments)),
      mPath(std::move(path))
{
}

void PeerServer::start()
{
    if (mStarted) return;
    mStarted = true;
    mStateDir = makeTemporaryFolder("vavezova-" + mName + "-");
    gEnvironment->started.push_back(this);
    std::vector<std::string> arguments{"start", mStateDir};
    arguments.insert(arguments.end(), mStartArguments.begin(), mStartArguments.end());
    const CommandResult started = runCommand(mScript, arguments);
    if (started.exitStatus == 0) {
        const int port = std::atoi(started.out.c_str());
        mServiceUrl = "http://127.0.0.1:" + std::to_string(port) + mPath;
        return;
    }
    mSoftwareMissing = started.exitStatus == kSoftwareMissingStatus;
    mUnavailable =
        (mSoftwareMissing ? "skipped, " + mName + " is not installed: " : mName + " server did not start: ")
        + started.err;
}

void PeerServer::stop()
{
    if (mStateDir.empty()) {
        return;
    }
    runCommand(mScript, {"stop", mStateDir});
    std::filesystem::remove_all(mStateDir);
    mStateDir.clear();
}
