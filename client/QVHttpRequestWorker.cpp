#include "client/QVHttpRequestWorker.h"

#include "client/RequestSetup.h"
#include "client/RequestTable.h"
#include "client/SyncHandles.h"
#include "platform/platform.h"
#include "transport/QVCurlTransport.h"

#include <cstdlib>

QVHttpRequestWorker::QVHttpRequestWorker(std::shared_ptr<RequestTable> table, int id, const char* text,
                                         const RequestSetup& setup)
    : mTable(std::move(table)),
      mRequestId(id),
      mMutex(nullptr),
      mRequestText(text ? text : ""),
      mAddress(setup.address),
      mTransport(new QVCurlTransport(mAddress.c_str()))
{
    mTransport->setLimits(setup.limits);
    mTransport->setConnection(setup.connection.settings(), setup.share);
    mMutex = createMutex();
    mTable->liveWorkers().fetch_add(1, std::memory_order_relaxed);
}

QVHttpRequestWorker::~QVHttpRequestWorker()
{
    std::free(mResponse);
    if (mMutex) closeSyncHandle(mMutex);
    mTable->liveWorkers().fetch_sub(1, std::memory_order_release);
}

void QVHttpRequestWorker::run()
{
    // The listener gets the whole response or null: a transfer that failed part-way (cut
    // short, a receive error) is no response, whatever part of it arrived.
    mOutcome = mTransport->outcome(mTransport->perform(mRequestText.c_str(), &mResponse));
    if (mOutcome.kind != QVRequestOutcome::Answered) discardResponse();
    mPerformed.store(true, std::memory_order_release);
    if (waitForMutex(mMutex)) {
        if (!mInterrupted) {
            // Taken out first: an interrupt from inside onResponse must not free it.
            char* text = mResponse;
            mResponse = nullptr;
            mTable->deliver(mRequestId, text, mOutcome);
        }
        discardResponse();
        releaseMutex(mMutex);
    } else {
        discardResponse();
    }
    mTable->remove(mRequestId, this);
}

void QVHttpRequestWorker::interrupt()
{
    if (!mMutex || !waitForMutex(mMutex)) return;
    mInterrupted = 1;
    mTransport->abort();
    platform::sleepMilliseconds(200);
    // The transfer may still be appending until perform returns; after that the response
    // is ours to discard, unless the request has left the table, when the worker does it.
    if (mTable->holds(mRequestId, this) && mPerformed.load(std::memory_order_acquire)) {
        discardResponse();
    }
    releaseMutex(mMutex);
}

void QVHttpRequestWorker::discardResponse()
{
    std::free(mResponse);
    mResponse = nullptr;
}
