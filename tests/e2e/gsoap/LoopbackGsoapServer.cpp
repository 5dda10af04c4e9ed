// The end-to-end tests' gSOAP service: listens on 127.0.0.1 and a free port, writes the
// port to PORT_FILE once it accepts connections, and serves one connection at a time.
// It ends by itself after LIFETIME_SECONDS so that a test run that dies leaves no server
// behind.
//   e2e_gsoap_server LIFETIME_SECONDS PORT_FILE

#include "PayloadService.nsmap"
#include "soapH.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int ns1__getPlain(soap*, char* payload, char** getPlainReturn)
{
    *getPlainReturn = payload;
    return SOAP_OK;
}

namespace {

// The port, written whole under another name first, so that a reader never sees part of it.
bool announcePort(const std::string& portFile, int port)
{
    const std::string written = portFile + ".new";
    FILE* file = std::fopen(written.c_str(), "w");
    if (!file) return false;
    const bool ok = std::fprintf(file, "%d\n", port) > 0;
    return std::fclose(file) == 0 && ok && std::rename(written.c_str(), portFile.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: e2e_gsoap_server LIFETIME_SECONDS PORT_FILE\n", stderr);
        return 2;
    }
    alarm(static_cast<unsigned>(std::atoi(argv[1])));
    soap* service = soap_new();
    if (!soap_valid_socket(soap_bind(service, "127.0.0.1", 0, 16))) {
        soap_print_fault(service, stderr);
        return 1;
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(service->master, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || !announcePort(argv[2], ntohs(address.sin_port))) {
        std::perror("e2e_gsoap_server: announcing the port");
        return 1;
    }
    while (soap_valid_socket(soap_accept(service))) {
        soap_serve(service);  // answers, a fault included, and closes the connection
        soap_destroy(service);
        soap_end(service);
    }
    soap_print_fault(service, stderr);
    soap_free(service);
    return 1;
}
