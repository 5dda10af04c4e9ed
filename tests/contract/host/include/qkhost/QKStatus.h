#pragma once

// This host's call outcome.
class QKStatus {
public:
    int code;
};
