#pragma once

#include <string>
#include <thread>

// Listens on 127.0.0.1 (a port of the system's choosing), answers the first POST it gets
// with a fixed SOAP response, and stops. Stands in for the web service of the example.
class OneShotServer {
public:
    OneShotServer();
    ~OneShotServer();  // waits until the answer is out
    OneShotServer(const OneShotServer&) = delete;
    OneShotServer& operator=(const OneShotServer&) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

private:
    void answerOne();

    int mListenFd;
    int mPort;
    std::thread mThread;
};
