#pragma once

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVOutcomeListener.h>

#include <memory>
#include <string>

class ConnectionShare;

// A manager's connection settings, with their texts held here: what QVConnectionSettings
// lends, kept.
class KeptConnectionSettings {
public:
    KeptConnectionSettings() = default;
    // Copies every text of settings; throws std::bad_alloc when memory runs out.
    explicit KeptConnectionSettings(const QVConnectionSettings& settings);

    // The settings, their texts pointing into this object (null where none was given).
    QVConnectionSettings settings() const;
    bool keepConnections() const { return mKeepConnections; }

private:
    bool mKeepConnections = false;
    std::string mCaFile, mCaFolder, mClientCertificate, mClientKey, mPinnedPublicKey;
};

// A share object for a manager that keeps connections (ConnectionShare::make): null when
// libcurl has none to give.
std::shared_ptr<ConnectionShare> newConnectionShare();

// Everything a request takes from its manager when it starts.
struct RequestSetup {
    std::string address;
    QVRequestLimits limits;
    KeptConnectionSettings connection;
    // The manager's share object when it keeps connections and libcurl has one; else null.
    std::shared_ptr<ConnectionShare> share;
};
