// The standard headers come first: mingw-w64's GCC exports from the DLL the type
// information of each class that a file defines after an exported class and then uses
// (std::bad_alloc, shared_ptr's control blocks).
#include <memory>
#include <new>

#include <vavezova/QVHttpRequestManager.h>

#include "client/ManagerState.h"
#include "client/QVHttpRequestWorker.h"
#include "client/RequestSetup.h"
#include "client/RequestStart.h"
#include "platform/platform.h"

#include <vavezova/QVThread.h>

namespace {

const char* orEmpty(const char* text) { return text ? text : ""; }

std::string joinAddress(const char* host, const char* port, const char* path)
{
    std::string address = orEmpty(host);
    if (port) address.append(":").append(port);
    if (path) address.append(path);
    return address;
}

// The worker's thread: its hold on the worker goes when the request has ended. A write to
// a connection that the server has closed must end the transfer with an error, never with
// a signal to the host: SIGPIPE is blocked for this thread (and the threads it starts).
void* runWorker(void* arg)
{
    platform::blockPipeSignalInThisThread();
    std::unique_ptr<std::shared_ptr<QVHttpRequestWorker>> hold(
        static_cast<std::shared_ptr<QVHttpRequestWorker>*>(arg));
    (*hold)->run();
    return nullptr;
}

}  // namespace

QVHttpRequestManager::QVHttpRequestManager(const char* address, QVResponseListener* listener)
    : mState(new State(orEmpty(address), Listeners{listener, nullptr}))
{
}

QVHttpRequestManager::QVHttpRequestManager(const char* host, const char* port, const char* path,
                                           QVResponseListener* listener)
    : mState(new State(joinAddress(host, port, path), Listeners{listener, nullptr}))
{
}

QVHttpRequestManager::QVHttpRequestManager(const char* address, QVOutcomeListener* listener)
    : mState(new State(orEmpty(address), Listeners{nullptr, listener}))
{
}

QVHttpRequestManager::QVHttpRequestManager(const QVHttpRequestManager& other) : mState(nullptr)
{
    const RequestSetup setup = other.mState->setup();
    mState = new State(setup.address, other.mState->table->listeners(), setup.limits, setup.connection);
}

QVHttpRequestManager& QVHttpRequestManager::operator=(const QVHttpRequestManager& other)
{
    if (this == &other) return *this;
    const RequestSetup setup = other.mState->setup();
    mState->table->setListeners(other.mState->table->listeners());
    mState->setAddress(setup.address);
    mState->setLimits(setup.limits);
    mState->setConnection(setup.connection);
    mState->table->clear();
    return *this;
}

QVHttpRequestManager::~QVHttpRequestManager()
{
    // Running workers keep the table (and through it the listener pointer) alive and end
    // by themselves; nothing here waits for them.
    mState->table->clear();
    delete mState;
}

bool startRequest(const std::shared_ptr<RequestTable>& table, int id, const char* text,
                  const RequestSetup& setup)
{
    std::shared_ptr<QVHttpRequestWorker> worker =
        std::make_shared<QVHttpRequestWorker>(table, id, text, setup);
    if (!worker->canDeliver()) return false;
    std::unique_ptr<std::shared_ptr<QVHttpRequestWorker>> threadHold(
        new std::shared_ptr<QVHttpRequestWorker>(worker));
    table->enter(id, worker);
    void* thread = QVThread::create(&runWorker, threadHold.get());
    if (!thread) {
        table->remove(id, worker.get());
        return false;
    }
    threadHold.release();  // the thread's now
    QVThread::destroyWithoutWait(thread);
    return true;
}

void QVHttpRequestManager::sendRequest(int id, const char* text)
{
    // A request that cannot be set up is dropped without a trace: nothing is entered for it.
    try {
        startRequest(mState->table, id, text, mState->setup());
    } catch (const std::bad_alloc&) {
    }
}

void QVHttpRequestManager::interrupt(int id) { mState->table->interrupt(id); }

void QVHttpRequestManager::notify(int id, char* text, int interrupted)
{
    if (!interrupted) mState->table->deliver(id, text, answeredWith(text));
}

void QVHttpRequestManager::removeThreadFromTable(int id) { mState->table->remove(id); }

void QVHttpRequestManager::setLimits(const QVRequestLimits& limits) { mState->setLimits(limits); }

bool QVHttpRequestManager::setConnectionSettings(const QVConnectionSettings& settings)
{
    try {
        mState->setConnection(KeptConnectionSettings(settings));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
