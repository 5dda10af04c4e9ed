#pragma once

#include <qkhost/QKObject.h>

// The arguments of a host message.
class QKListString : public QKObject {};
