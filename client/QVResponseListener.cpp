/*
 * Gives the response listener's virtual destructor its one out-of-line definition.
 */
#include <vavezova/QVResponseListener.h>

QVResponseListener::~QVResponseListener() = default;
