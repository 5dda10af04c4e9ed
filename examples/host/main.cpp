// A small host of VAVezova that uses both halves: it posts a SOAP request through a
// QVHttpRequestManager, receives the response in its QVResponseListener, and decodes it
// with QVSerDesSoapData into an object tree, which it prints.
//
//   vavezova_example_host URL REQUEST_FILE [--compressed]

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

// onResponse runs on the request's own worker thread, and the text is only lent for the
// call: copy it, hand it over, and return quickly. Decoding happens on the main thread.
class Listener : public QVResponseListener {
public:
    void onResponse(int /*requestId*/, char* response) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResponse = response ? std::optional<std::string>(response) : std::nullopt;
        mDone = true;
        mCondition.notify_one();
    }

    // Waits for the response; false when none came within timeout.
    bool wait(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCondition.wait_for(lock, timeout, [this] { return mDone; });
    }

    std::optional<std::string> response()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mResponse;
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mDone = false;
    std::optional<std::string> mResponse;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--compressed") != 0)) {
        std::cerr << "usage: vavezova_example_host URL REQUEST_FILE [--compressed]\n";
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << argv[2] << '\n';
        return 2;
    }
    const std::string request((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const bool compressed = argc == 4;

    // The listener is declared first so that it outlives the manager and its requests.
    Listener listener;
    QVHttpRequestManager manager(argv[1], &listener);
    const int requestId = 1;
    manager.sendRequest(requestId, request.c_str());
    if (!listener.wait(std::chrono::seconds(30))) {
        manager.interrupt(requestId);  // afterwards onResponse is not called for it
        std::cerr << "no response within 30 s\n";
        return 1;
    }
    const std::optional<std::string> response = listener.response();
    if (!response) {
        std::cerr << "nothing received from " << argv[1] << '\n';
        return 1;
    }

    // The tree belongs to us; delete it through QKObject's virtual destructor.
    QVSerDesSoapData decoder;
    const std::unique_ptr<QKObject> tree(decoder.deserializeSoapData(response->c_str(), compressed));
    if (!tree) {
        std::cerr << "no object in the response\n";
        return 1;
    }
    std::cout << renderObjectText(tree.get());
    return 0;
}
