// The request half as a host uses it: one manager, one listener, one request.
#include "OneShotServer.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVResponseListener.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// onResponse runs on the request's worker thread: copy what you need, signal, return.
class PrintingListener : public QVResponseListener {
public:
    void onResponse(int requestId, char* response) override
    {
        std::printf("onResponse(%d, %s)\n", requestId, response ? response : "null");
        std::lock_guard<std::mutex> guard(mLock);
        mDone = true;
        mChanged.notify_all();
    }  // the library frees response now

    void waitForResponse()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mDone; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mDone = false;
};

const char kRequest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soapenv:Body><ns1:getGreeting xmlns:ns1=\"urn:example\"/></soapenv:Body></soapenv:Envelope>";

}  // namespace

int main()
{
    OneShotServer service;
    PrintingListener listener;  // declared before the manager: it must outlive the requests
    QVHttpRequestManager manager(service.url("/soap").c_str(), &listener);
    std::printf("sending request 1 to %s\n", service.url("/soap").c_str());
    manager.sendRequest(1, kRequest);
    listener.waitForResponse();
    return 0;
}
