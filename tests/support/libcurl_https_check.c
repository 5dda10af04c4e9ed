/* Checks the libcurl that the tests load against the HTTPS server of https_echo_server.py:
 * a client trusting the server's certificate gets its body back, and one trusting only
 * another certificate is refused with CURLE_PEER_FAILED_VERIFICATION. Then it reports,
 * without judging, what libcurl's default options (the ones the library uses) do with the
 * server's certificate, which nothing on this machine trusts: Schannel on Windows refuses
 * it, wine's Schannel does not check certificates at all and accepts it.
 * Exit status: the number of checks that failed. */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct body {
    char bytes[256];
    size_t size;
};

static size_t collect(char* data, size_t size, size_t count, void* user)
{
    struct body* body = user;
    size_t n = size * count;
    size_t room = sizeof body->bytes - 1 - body->size;
    memcpy(body->bytes + body->size, data, n < room ? n : room);
    body->size += n < room ? n : room;
    return n;
}

/* POSTs payload to url, trusting ca_file alone when it is given; fills body. */
static CURLcode post(const char* url, const char* ca_file, const char* payload, struct body* body,
                     char* error)
{
    CURL* curl = curl_easy_init();
    CURLcode result;
    if (!curl)
        return CURLE_FAILED_INIT;
    body->size = 0;
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (ca_file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file);
    result = curl_easy_perform(curl);
    body->bytes[body->size] = '\0';
    curl_easy_cleanup(curl);
    return result;
}

int main(void)
{
    static const char payload[] = "<ping>over TLS</ping>";
    const char* url = getenv("VAVEZOVA_TEST_HTTPS_URL");
    const char* trusted = getenv("VAVEZOVA_TEST_HTTPS_CA_FILE");
    const char* other = getenv("VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE");
    char error[CURL_ERROR_SIZE];
    struct body body;
    CURLcode result;
    int failures = 0;

    if (!url || !trusted || !other) {
        fprintf(stderr, "run me through https_echo_server.py\n");
        return 100;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    printf("%s\n", curl_version());

    result = post(url, trusted, payload, &body, error);
    if (result == CURLE_OK && strcmp(body.bytes, payload) == 0) {
        printf("trusted certificate: body arrived\n");
    } else {
        printf("FAIL trusted certificate: result %d (%s), body \"%s\"\n", result, error, body.bytes);
        ++failures;
    }

    result = post(url, other, payload, &body, error);
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        printf("untrusted certificate: refused (%s)\n", error);
    } else {
        printf("FAIL untrusted certificate: result %d (%s), body \"%s\"\n", result, error, body.bytes);
        ++failures;
    }

    result = post(url, NULL, payload, &body, error);
    printf("default options, certificate trusted by nothing: result %d (%s)%s\n", result, error,
           result == CURLE_OK ? ", body arrived: no certificate check" : "");

    curl_global_cleanup();
    return failures;
}
