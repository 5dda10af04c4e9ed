#pragma once

// One HTTP exchange: given a URL, posts one request text and gathers the response body.
//
// perform runs on one thread; abort may be called from any other thread while it runs and
// takes effect at the transfer's next progress check. A transport is made for one request.
class QVHttpTransport {
public:
    virtual ~QVHttpTransport() = default;

    // Replaces the URL when url is not null, then (re)applies the common options.
    virtual void setUrl(const char* url) = 0;
    // The URL "http://" host [":" port] [path] when host is not null; then as above.
    virtual void setUrl(const char* host, const char* port, const char* path) = 0;

    // Posts postText (read in place until perform returns) and appends the body to
    // *response, a NUL-terminated malloc block that the caller frees; *response stays null
    // when no byte arrives. Returns the transfer's result code, 0 for success.
    virtual int perform(const char* postText, char** response) = 0;

    // Makes the running or next transfer stop. Never undone.
    virtual void abort() = 0;
};
