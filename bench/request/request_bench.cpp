// Requests per second through QVHttpRequestManager and through plain libcurl done the
// obvious way (one easy handle and one thread per request), at 1 and at 32 requests in
// flight against the same loopback server; then how long interrupt takes to return; then
// what requests held by a server that never answers cost while they wait.
//
//   request_bench [requests per run, default 4000]   all of it; idle at 1,000 and 4,000
//   request_bench idle N...                           only the idle cost, of N requests each
#include "support/LoopbackConnectionCounter.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/OpenFiles.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVResponseListener.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using test_support::LoopbackHttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

typedef std::chrono::steady_clock Clock;

const char* const kRequest =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
    "<ns1:getData xmlns:ns1=\"urn:bench\"><name>bench</name></ns1:getData></soapenv:Body></soapenv:Envelope>";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps at most a given number of requests in flight.
class InFlight {
public:
    explicit InFlight(int limit) : mLimit(limit) {}
    void enter()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mCount < mLimit; });
        ++mCount;
    }
    void leave(bool answered)
    {
        std::lock_guard<std::mutex> guard(mLock);
        --mCount;
        if (!answered) ++mUnanswered;
        mChanged.notify_all();
    }
    int drain()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mCount == 0; });
        return mUnanswered;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    const int mLimit;
    int mCount = 0;
    int mUnanswered = 0;
};

// Runs count requests, at most inFlight at once, through send(i, done). Returns req/s.
double rate(int count, int inFlight, const std::function<void(int, InFlight&)>& send)
{
    InFlight gate(inFlight);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        gate.enter();
        send(i, gate);
    }
    const int unanswered = gate.drain();
    const double seconds = secondsSince(start);
    if (unanswered) std::fprintf(stderr, "warning: %d requests got no answer\n", unanswered);
    return count / seconds;
}

double managerRate(const std::string& url, int count, int inFlight)
{
    InFlight* current = nullptr;
    struct Forward : QVResponseListener {
        InFlight** gate;
        void onResponse(int, char* response) override { (*gate)->leave(response != nullptr); }
    } listener;
    listener.gate = &current;
    QVHttpRequestManager manager(url.c_str(), &listener);
    const double result = rate(count, inFlight, [&](int i, InFlight& gate) {
        current = &gate;
        manager.sendRequest(i, kRequest);
    });
    test_support::waitForWorkersToEnd(manager);
    return result;
}

size_t appendBody(char* piece, size_t size, size_t count, void* text)
{
    static_cast<std::string*>(text)->append(piece, size * count);
    return size * count;
}

double plainCurlRate(const std::string& url, int count, int inFlight)
{
    return rate(count, inFlight, [&](int, InFlight& gate) {
        std::thread([&url, &gate] {
            CURL* handle = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "SOAPAction: \"\"");
            std::string body;
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kRequest);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
            const CURLcode code = curl_easy_perform(handle);
            curl_easy_cleanup(handle);
            curl_slist_free_all(headers);
            gate.leave(code == CURLE_OK && !body.empty());
        }).detach();
    });
}

void interruptTimes(int samples)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return Reply::silent(); });
    struct Silent : QVResponseListener {
        void onResponse(int, char*) override {}
    } listener;
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        manager.sendRequest(i, kRequest);
        server.waitForRequests(static_cast<size_t>(i) + 1, 10000);
        const Clock::time_point start = Clock::now();
        manager.interrupt(i);
        ms.push_back(secondsSince(start) * 1000.0);
    }
    const Clock::time_point drainStart = Clock::now();
    test_support::waitForWorkersToEnd(manager);
    std::sort(ms.begin(), ms.end());
    std::printf("interrupt -> return (%d samples): median %.1f ms, max %.1f ms; last worker ended %.0f ms "
                "after the last return\n",
                samples, ms[ms.size() / 2], ms.back(), secondsSince(drainStart) * 1000.0);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU (user and system, all threads) while count requests wait on a server
// that accepts them and never answers, over a few seconds of wall-clock time; also how long
// sendRequest took and how many descriptors each waiting request holds.
void idleCost(int count)
{
    const double kWindowSeconds = 3.0;
    const long needed = 4L * count + 256;  // 3 for each request, 1 for its server side
    const long limit = test_support::raiseOpenFileLimit();
    if (limit < needed) {
        std::printf("idle %5d: skipped, needs about %ld descriptors and the limit is %ld\n", count, needed,
                    limit);
        return;
    }
    std::unique_ptr<LoopbackConnectionCounter> server(
        new LoopbackConnectionCounter(LoopbackConnectionCounter::Mode::Hold));
    struct Ignore : QVResponseListener {
        void onResponse(int, char*) override {}
    } listener;
    QVHttpRequestManager manager(server->url("/idle").c_str(), &listener);
    const long filesBefore = test_support::countOpenFiles();

    const Clock::time_point sendStart = Clock::now();
    for (int i = 0; i < count; ++i) manager.sendRequest(i, kRequest);
    const double sendMs = secondsSince(sendStart) * 1000.0 / count;
    const Clock::time_point connectStart = Clock::now();
    while (server->connections() < count && secondsSince(connectStart) < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1500));  // every request sent, every wake-up timer set
    const double filesPerRequest =
        static_cast<double>(test_support::countOpenFiles() - filesBefore) / count - 1.0;

    const double cpuStart = processCpuSeconds();
    const Clock::time_point windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = secondsSince(windowStart);
    std::printf("idle %5d: %6.1f %% of one core (%.2f CPU s in %.1f s), sendRequest %.3f ms each, "
                "%d of them connected, %.2f descriptors each\n",
                count, 100.0 * cpu / wall, cpu, wall, sendMs, server->connections(), filesPerRequest);

    server.reset();  // cuts every connection: each request ends with null
    test_support::waitForWorkersToEnd(manager, 120000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0) {
        for (int i = 2; i < argc; ++i) idleCost(std::max(1, std::atoi(argv[i])));
        return 0;
    }
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoopbackHttpServer server([](const RecordedRequest&) {
        return Reply::ok("<soapenv:Envelope><soapenv:Body><ns1:getDataResponse><getDataReturn>"
                         "&lt;string&gt;ok&lt;/string&gt;</getDataReturn></ns1:getDataResponse>"
                         "</soapenv:Body></soapenv:Envelope>");
    });
    const std::string url = server.url("/bench");
    managerRate(url, 200, 8);  // warm up both paths and the server
    plainCurlRate(url, 200, 8);

    std::printf("%d requests per run, %u hardware threads\n", count, std::thread::hardware_concurrency());
    for (int inFlight : {1, 32}) {
        const double plain = plainCurlRate(url, count, inFlight);
        const double managed = managerRate(url, count, inFlight);
        std::printf("in flight %2d: manager %8.0f req/s, plain libcurl %8.0f req/s, ratio %.2f\n", inFlight,
                    managed, plain, managed / plain);
    }
    interruptTimes(15);
    for (int idle : {1000, 4000}) idleCost(idle);
    curl_global_cleanup();
    return 0;
}
