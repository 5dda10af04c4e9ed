/*
 * Turns the manager's asynchronous delivery into a blocking call that sends a single request under
 * id 1.
 */
#include "PostAndWait.h"

#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>

std::optional<std::string> postAndWait(const std::string& url, const std::string& request)
{
    test_support::RecordingListener listener;
    QVHttpRequestManager manager(url.c_str(), &listener);
    manager.sendRequest(1, request.c_str());
    if (!listener.waitForCount(1, 60 * 1000)) {
        // The listener must stay callable until the request has ended.
        manager.interrupt(1);
        return std::nullopt;
    }
    const test_support::Delivery delivery = listener.deliveries().front();
    // A null response gives nullopt, while an empty body gives an empty string.
    return delivery.null ? std::nullopt : std::optional<std::string>(delivery.text);
}
