/* Checks the libcurl that the tests load against the servers of https_echo_server.py: a
 * client trusting the server's certificate gets its body back, one trusting only another
 * certificate is refused, and a server that speaks no TLS fails the handshake. Then it
 * reports, without judging, what libcurl's default options (the ones the library uses) do
 * with the server's certificate, which nothing on this machine trusts: Schannel on Windows
 * and OpenSSL refuse it, wine's Schannel checks no certificate and accepts it.
 * Exit status: the number of checks that failed. */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char payload[] = "<ping>over TLS</ping>";

struct body {
    char bytes[256];
    size_t size;
};

static size_t collect(char* data, size_t size, size_t count, void* user)
{
    struct body* body = user;
    size_t n = size * count;
    size_t room = sizeof body->bytes - 1 - body->size;
    size_t kept = n < room ? n : room;
    memcpy(body->bytes + body->size, data, kept);
    body->size += kept;
    return n;
}

/* POSTs the payload to url, trusting ca_file alone when it is given; fills body and error. */
static CURLcode post(const char* url, const char* ca_file, struct body* body, char* error)
{
    CURL* curl = curl_easy_init();
    CURLcode result;
    if (!curl) return CURLE_FAILED_INIT;
    body->size = 0;
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file);
    result = curl_easy_perform(curl);
    body->bytes[body->size] = '\0';
    curl_easy_cleanup(curl);
    return result;
}

int main(void)
{
    const char* url = getenv("VAVEZOVA_TEST_HTTPS_URL");
    const char* trusted = getenv("VAVEZOVA_TEST_HTTPS_CA_FILE");
    const char* other = getenv("VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE");
    const char* no_tls_url = getenv("VAVEZOVA_TEST_HTTPS_NO_TLS_URL");
    if (!url || !trusted || !other || !no_tls_url) {
        fprintf(stderr, "run me through https_echo_server.py\n");
        return 100;
    }
    const struct {
        const char* name;
        const char* url;
        const char* ca_file;
        CURLcode expected;
    } checks[] = {
        {"trusted certificate", url, trusted, CURLE_OK},
        {"certificate signed by another", url, other, CURLE_PEER_FAILED_VERIFICATION},
        {"server without TLS", no_tls_url, trusted, CURLE_SSL_CONNECT_ERROR},
    };
    char error[CURL_ERROR_SIZE];
    struct body body;
    CURLcode result;
    int failures = 0;

    curl_global_init(CURL_GLOBAL_DEFAULT);
    printf("%s\n", curl_version());
    for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i) {
        result = post(checks[i].url, checks[i].ca_file, &body, error);
        int passed = result == checks[i].expected && (result != CURLE_OK || strcmp(body.bytes, payload) == 0);
        printf("%s %s: result %d (%s), body \"%s\"\n", passed ? "ok" : "FAIL", checks[i].name, result, error,
               body.bytes);
        failures += !passed;
    }
    result = post(url, NULL, &body, error);
    printf("default options, certificate trusted by nothing: result %d (%s)%s\n", result, error,
           result == CURLE_OK ? ", body arrived: no certificate check" : "");
    curl_global_cleanup();
    return failures;
}
