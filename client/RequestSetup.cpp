#include "client/RequestSetup.h"

#include "transport/ConnectionShare.h"

namespace {

std::string kept(const char* text) { return text ? text : ""; }

const char* lent(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

KeptConnectionSettings::KeptConnectionSettings(const QVConnectionSettings& settings)
    : mKeepConnections(settings.keepConnections),
      mCaFile(kept(settings.caFile)),
      mCaFolder(kept(settings.caFolder)),
      mClientCertificate(kept(settings.clientCertificate)),
      mClientKey(kept(settings.clientKey)),
      mPinnedPublicKey(kept(settings.pinnedPublicKey))
{
}

QVConnectionSettings KeptConnectionSettings::settings() const
{
    QVConnectionSettings settings;
    settings.keepConnections = mKeepConnections;
    settings.caFile = lent(mCaFile);
    settings.caFolder = lent(mCaFolder);
    settings.clientCertificate = lent(mClientCertificate);
    settings.clientKey = lent(mClientKey);
    settings.pinnedPublicKey = lent(mPinnedPublicKey);
    return settings;
}

std::shared_ptr<ConnectionShare> newConnectionShare() { return ConnectionShare::make(); }
