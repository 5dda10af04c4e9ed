#pragma once

// How the requests of one manager connect: whether they keep their connections for the
// next request, and the TLS settings of https requests. Every field's default is what a
// manager does without settings. The texts are copied when the settings are given, so they
// need not outlive that call; null or "" means the default.
//
// Verification of the server's certificate and of its name is never switched off: these
// settings only choose what is trusted and what the client shows.
struct QVConnectionSettings {
    // Keep connections, TLS sessions and name lookups from one request of this manager to
    // the next (requests then go out as HTTP/1.1). Requests running at once each take a
    // connection of their own; an interrupted request's connection is closed, never handed
    // on. Off (the default): every request is HTTP/1.0 on a fresh connection. Where libcurl
    // cannot share connections (an old libcurl), requests behave as with it off.
    bool keepConnections = false;
    // A PEM file of certificates to trust instead of the system's (libcurl's CAINFO).
    const char* caFile = nullptr;
    // A folder of certificates to trust instead of the system's, in OpenSSL's hashed form
    // (c_rehash); libcurl's Schannel back end on Windows takes no folder.
    const char* caFolder = nullptr;
    // A client certificate for servers that ask for one, and its private key: PEM files with
    // OpenSSL; with Schannel on Windows a PKCS#12 (.p12, .pfx) file holding both, given as
    // clientCertificate alone (Schannel takes no PEM key).
    const char* clientCertificate = nullptr;
    const char* clientKey = nullptr;
    // The server's public key that must match: "sha256//" followed by the base64 SHA-256 of
    // its SubjectPublicKeyInfo (several joined by ';'), or a PEM or DER file of the key.
    // A server with another key fails as TlsCertificate.
    const char* pinnedPublicKey = nullptr;
};
