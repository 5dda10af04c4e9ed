// Requests per second through QVHttpRequestManager against plain libcurl, the same POST
// to the same loopback server in the same run: one at a time (the next sent when the
// previous one's answer came; plain libcurl calls perform on the calling thread, one easy
// handle per request, and again on a thread started for each request), in rounds that
// alternate them, with the ratios of each round and their median and range; then 32 in
// flight (plain libcurl the obvious way, one easy handle and one thread per request); then
// how long interrupt takes to return; then how long after its limit each time-out ends a
// request to a server that never answers; then what requests held by such a server cost
// while they wait.
//
//   request_bench [requests per run, default 4000]   all of it; idle at 1,000 and 4,000
//   request_bench timeouts                            only the time-outs
//   request_bench sequential N ROUNDS                 only the one-at-a-time rounds
//   request_bench only manager|plain N                N one-at-a-time requests of one side
//                                                     (for callgrind: run two N, subtract)
//   request_bench idle N...                           only the idle cost, of N requests each
//   request_bench reuse N [ROUNDS]                    only the kept-connection rows: HTTP,
//                                                     HTTPS TLS 1.3 and TLS 1.2, one at a
//                                                     time and 32 in flight, ROUNDS (5) each
//   request_bench https-kept|https-fresh N            N requests over HTTPS (for callgrind)
#include "TlsEchoServer.h"
#include "support/LoopbackConnectionCounter.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/OpenFiles.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVThread.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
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

double managerRate(const std::string& url, int count, int inFlight,
                   const QVConnectionSettings& settings = QVConnectionSettings())
{
    InFlight* current = nullptr;
    struct Forward : QVResponseListener {
        InFlight** gate;
        void onResponse(int, char* response) override { (*gate)->leave(response != nullptr); }
    } listener;
    listener.gate = &current;
    QVHttpRequestManager manager(url.c_str(), &listener);
    manager.setConnectionSettings(settings);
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

// One POST as plain libcurl makes it: a fresh easy handle with the header SOAPAction ""
// (and extraHeader when given), httpVersion and what configure sets besides, performed on
// the calling thread. True when a body came.
template <typename Configure>
bool postOnce(const std::string& url, long httpVersion, const char* extraHeader, Configure configure)
{
    CURL* handle = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "SOAPAction: \"\"");
    if (extraHeader) headers = curl_slist_append(headers, extraHeader);
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, httpVersion);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kRequest);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    configure(handle);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    return code == CURLE_OK && !body.empty();
}

// The options the library sets for the exchange itself.
bool plainPost(const std::string& url)
{
    return postOnce(url, static_cast<long>(CURL_HTTP_VERSION_1_0), nullptr, [](CURL*) {});
}

double plainSequentialRate(const std::string& url, int count)
{
    int unanswered = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) unanswered += plainPost(url) ? 0 : 1;
    const double seconds = secondsSince(start);
    if (unanswered) std::fprintf(stderr, "warning: %d requests got no answer\n", unanswered);
    return count / seconds;
}

double plainCurlRate(const std::string& url, int count, int inFlight)
{
    return rate(count, inFlight, [&](int, InFlight& gate) {
        std::thread([&url, &gate] { gate.leave(plainPost(url)); }).detach();
    });
}

// What a thread of its own adds to each request, whatever it does: QVThread::create of a
// thread that tells the caller it ran, waited for. Microseconds each.
double threadStartMicroseconds(int count)
{
    struct Signal {
        std::mutex lock;
        std::condition_variable ran;
        bool done = false;
    } signal;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        signal.done = false;
        void* thread = QVThread::create(
            [](void* arg) -> void* {
                Signal& s = *static_cast<Signal*>(arg);
                std::lock_guard<std::mutex> guard(s.lock);
                s.done = true;
                s.ran.notify_one();
                return nullptr;
            },
            &signal);
        std::unique_lock<std::mutex> lock(signal.lock);
        signal.ran.wait(lock, [&signal] { return signal.done; });
        lock.unlock();
        QVThread::destroy(thread);
    }
    return secondsSince(start) * 1e6 / count;
}

std::string medianAndRange(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "median %.3f [%.3f-%.3f]", values[values.size() / 2], values.front(),
                  values.back());
    return text;
}

// Rounds of count requests one at a time: plain libcurl, the manager, plain libcurl on a
// thread started for each request (what a request on a thread of its own can reach) and
// bare thread starts, in turn. Prints the manager against both floors, and the ceiling
// that a thread start leaves the first ratio: plainTime / (plainTime + threadStart).
void sequentialRounds(const std::string& url, int count, int rounds)
{
    std::vector<double> ratios;
    std::vector<double> threadedRatios;
    std::vector<double> ceilings;
    for (int round = 0; round < rounds; ++round) {
        const double plain = plainSequentialRate(url, count);
        const double managed = managerRate(url, count, 1);
        const double threaded = plainCurlRate(url, count, 1);
        const double threadUs = threadStartMicroseconds(count);
        const double plainUs = 1e6 / plain;
        ratios.push_back(managed / plain);
        threadedRatios.push_back(managed / threaded);
        ceilings.push_back(plainUs / (plainUs + threadUs));
        std::printf(
            "one at a time, round %d: manager %7.0f req/s, plain libcurl %7.0f req/s (%.0f us), ratio %.3f; "
            "plain libcurl on a thread each %7.0f req/s, ratio %.3f; a thread start %.0f us\n",
            round + 1, managed, plain, plainUs, managed / plain, threaded, managed / threaded, threadUs);
    }
    std::printf("one at a time, %d requests x %d rounds: manager / plain libcurl %s; manager / plain libcurl "
                "on a thread each %s; plain / (plain + a thread start) %s\n",
                count, rounds, medianAndRange(ratios).c_str(), medianAndRange(threadedRatios).c_str(),
                medianAndRange(ceilings).c_str());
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

// For each time-out, how long after its limit the outcome came for a request to a server
// that accepts and never answers (over https for the connect time-out: the handshake
// stalls), in samples requests one after another; and whether each outcome named it.
void timeoutTimes(int samples)
{
    LoopbackConnectionCounter server(LoopbackConnectionCounter::Mode::Hold);
    struct Timed {
        const char* name;
        std::string url;
        QVRequestLimits limits;
        long limitMs;
        QVRequestOutcome::Limit limit;
    };
    std::vector<Timed> rows(3);
    rows[0] = {"connect", "https" + server.url("/stall").substr(4), {}, 500, QVRequestOutcome::ConnectLimit};
    rows[0].limits.connectTimeoutMs = 500;
    rows[1] = {"whole", server.url("/silent"), {}, 500, QVRequestOutcome::WholeLimit};
    rows[1].limits.timeoutMs = 500;
    rows[2] = {"stall", server.url("/silent"), {}, 1000, QVRequestOutcome::StallLimit};
    rows[2].limits.stallMs = 1000;
    struct Waiter : QVOutcomeListener {
        void onOutcome(int, const QVRequestOutcome& outcome) override
        {
            std::lock_guard<std::mutex> guard(lock);
            limit = outcome.limit;
            ended = true;
            changed.notify_all();
        }
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
        QVRequestOutcome::Limit limit = QVRequestOutcome::NoLimit;
    };
    for (const Timed& row : rows) {
        std::vector<double> lateMs;
        int named = 0;
        for (int i = 0; i < samples; ++i) {
            Waiter waiter;
            QVHttpRequestManager manager(row.url.c_str(), &waiter);
            manager.setLimits(row.limits);
            const Clock::time_point sent = Clock::now();
            manager.sendRequest(i, kRequest);
            std::unique_lock<std::mutex> lock(waiter.lock);
            waiter.changed.wait(lock, [&] { return waiter.ended; });
            lateMs.push_back(secondsSince(sent) * 1000.0 - static_cast<double>(row.limitMs));
            named += waiter.limit == row.limit ? 1 : 0;
            lock.unlock();
            test_support::waitForWorkersToEnd(manager);
        }
        std::sort(lateMs.begin(), lateMs.end());
        std::printf(
            "time-out %-7s %5ld ms (%d samples): outcome after the limit, median %+.1f ms, min %+.1f ms, "
            "max %+.1f ms; %d of %d named it\n",
            row.name, row.limitMs, samples, lateMs[lateMs.size() / 2], lateMs.front(), lateMs.back(), named,
            samples);
    }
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

// One libcurl share object of connections, TLS sessions and name lookups, locked with a
// std::mutex for each kind of data: what plain libcurl does to keep connections between
// requests on threads of their own.
class PlainShare {
public:
    PlainShare()
    {
        mShare = curl_share_init();
        curl_share_setopt(mShare, CURLSHOPT_LOCKFUNC, &PlainShare::lock);
        curl_share_setopt(mShare, CURLSHOPT_UNLOCKFUNC, &PlainShare::unlock);
        curl_share_setopt(mShare, CURLSHOPT_USERDATA, static_cast<void*>(this));
        curl_share_setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~PlainShare() { curl_share_cleanup(mShare); }
    CURLSH* handle() const { return mShare; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<PlainShare*>(self)->mLocks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<PlainShare*>(self)->mLocks[data].unlock();
    }
    CURLSH* mShare;
    std::mutex mLocks[CURL_LOCK_DATA_LAST];
};

// plainPost's POST as HTTP/1.1 through share, trusting caFile when it is not empty, with as
// many connections kept as the manager keeps (libcurl's default of 5 closes and opens
// connections under 32 requests at once).
bool plainSharedPost(const std::string& url, const PlainShare& share, const std::string& caFile)
{
    return postOnce(url, static_cast<long>(CURL_HTTP_VERSION_1_1), "Expect:", [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_SHARE, share.handle());
        curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, 64L);  // as many as the manager keeps
        if (!caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    });
}

double plainSharedRate(const std::string& url, const std::string& caFile, int count, int inFlight)
{
    PlainShare share;
    return rate(count, inFlight, [&](int, InFlight& gate) {
        std::thread([&] { gate.leave(plainSharedPost(url, share, caFile)); }).detach();
    });
}

QVConnectionSettings settingsFor(const std::string& caFile, bool keep)
{
    QVConnectionSettings settings;
    settings.caFile = caFile.empty() ? nullptr : caFile.c_str();
    settings.keepConnections = keep;
    return settings;
}

// Rounds of count requests, at most inFlight at once, to url (trusting caFile): the manager
// with fresh connections, the manager keeping them, and plain libcurl with one share object
// on a thread per request, in turn. Prints each round and the median and range of the
// manager's kept against fresh and against that floor.
void reuseRounds(const char* name, const std::string& url, const std::string& caFile, int count, int inFlight,
                 int rounds)
{
    std::vector<double> gains;
    std::vector<double> againstFloor;
    for (int round = 0; round < rounds; ++round) {
        const double fresh = managerRate(url, count, inFlight, settingsFor(caFile, false));
        const double kept = managerRate(url, count, inFlight, settingsFor(caFile, true));
        const double floor = plainSharedRate(url, caFile, count, inFlight);
        gains.push_back(kept / fresh);
        againstFloor.push_back(kept / floor);
        std::printf("%s, %d in flight, round %d: fresh %7.0f req/s, kept %7.0f req/s, plain libcurl with a "
                    "share %7.0f req/s\n",
                    name, inFlight, round + 1, fresh, kept, floor);
    }
    std::printf(
        "%s, %d in flight, %d requests x %d rounds: kept / fresh %s; kept / plain libcurl with a share "
        "%s\n",
        name, inFlight, count, rounds, medianAndRange(gains).c_str(), medianAndRange(againstFloor).c_str());
}

// The kept-connection rows: HTTP to the loopback server (which keeps connections), HTTPS
// with TLS 1.3 (EC P-256) and TLS 1.2 (RSA 2048), one at a time and 32 in flight.
void reuseRows(int count, int rounds)
{
    const char* const body = "<soapenv:Envelope><soapenv:Body><ns1:getDataResponse><getDataReturn>"
                             "&lt;string&gt;ok&lt;/string&gt;</getDataReturn></ns1:getDataResponse>"
                             "</soapenv:Body></soapenv:Envelope>";
    LoopbackHttpServer http([body](const RecordedRequest& request) {
        return request.requestLine.find("HTTP/1.1") != std::string::npos ? Reply::keptOk(body)
                                                                         : Reply::ok(body);
    });
    http.keepConnections();
    TlsEchoServer tls13(TlsEchoServer::Kind::Tls13Ec, body);
    TlsEchoServer tls12(TlsEchoServer::Kind::Tls12Rsa2048, body);
    for (int inFlight : {1, 32}) {
        reuseRounds("HTTP", http.url("/bench"), "", count, inFlight, rounds);
        reuseRounds("HTTPS TLS 1.3 EC P-256", tls13.url("/bench"), tls13.caFile(), count, inFlight, rounds);
        reuseRounds("HTTPS TLS 1.2 RSA 2048", tls12.url("/bench"), tls12.caFile(), count, inFlight, rounds);
    }
}

// N requests one at a time through the manager over HTTPS (TLS 1.3), kept or fresh: for
// callgrind, run two N and subtract.
void httpsOnly(bool keep, int count)
{
    TlsEchoServer tls13(TlsEchoServer::Kind::Tls13Ec, "<ok/>");
    const double perSecond = managerRate(tls13.url("/bench"), count, 1, settingsFor(tls13.caFile(), keep));
    std::printf("manager over https, connections %s, %d one at a time: %.0f req/s\n", keep ? "kept" : "fresh",
                count, perSecond);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "timeouts") == 0) {
        timeoutTimes(7);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "reuse") == 0) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        reuseRows(std::max(1, std::atoi(argv[2])), argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
        curl_global_cleanup();
        return 0;
    }
    if (argc > 2 && std::strncmp(argv[1], "https-", 6) == 0) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        httpsOnly(std::strcmp(argv[1], "https-kept") == 0, std::max(1, std::atoi(argv[2])));
        curl_global_cleanup();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0) {
        for (int i = 2; i < argc; ++i) idleCost(std::max(1, std::atoi(argv[i])));
        return 0;
    }
    const std::string mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "";
    const bool sequentialOnly = mode == "sequential";
    const bool oneSide = mode == "only" && argc > 2;
    // The count follows the mode and, for "only", the side.
    const int countIndex = oneSide ? 3 : mode.empty() ? 1 : 2;
    const int count = argc > countIndex ? std::max(1, std::atoi(argv[countIndex])) : 4000;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoopbackHttpServer server([](const RecordedRequest&) {
        return Reply::ok("<soapenv:Envelope><soapenv:Body><ns1:getDataResponse><getDataReturn>"
                         "&lt;string&gt;ok&lt;/string&gt;</getDataReturn></ns1:getDataResponse>"
                         "</soapenv:Body></soapenv:Envelope>");
    });
    const std::string url = server.url("/bench");
    if (oneSide) {
        const bool manager = std::strcmp(argv[2], "manager") == 0;
        const double perSecond = manager ? managerRate(url, count, 1) : plainSequentialRate(url, count);
        std::printf("%s, %d one at a time: %.0f req/s\n", manager ? "manager" : "plain libcurl", count,
                    perSecond);
        curl_global_cleanup();
        return 0;
    }
    managerRate(url, 200, 8);  // warm up both paths and the server
    plainCurlRate(url, 200, 8);

    std::printf("%d requests per run, %u hardware threads\n", count, std::thread::hardware_concurrency());
    sequentialRounds(url, count, sequentialOnly && argc > 3 ? std::max(1, std::atoi(argv[3])) : 7);
    if (sequentialOnly) {
        curl_global_cleanup();
        return 0;
    }
    const int inFlight = 32;
    const double plain = plainCurlRate(url, count, inFlight);
    const double managed = managerRate(url, count, inFlight);
    std::printf("in flight %2d: manager %8.0f req/s, plain libcurl %8.0f req/s, ratio %.2f\n", inFlight,
                managed, plain, managed / plain);
    reuseRows(count / 4, 5);
    interruptTimes(15);
    timeoutTimes(7);
    for (int idle : {1000, 4000}) idleCost(idle);
    curl_global_cleanup();
    return 0;
}
