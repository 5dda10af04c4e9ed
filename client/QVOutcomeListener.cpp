#include <vavezova/QVOutcomeListener.h>

QVOutcomeListener::~QVOutcomeListener() = default;
