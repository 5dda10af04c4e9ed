#include "codec/ZipPayload.h"

int extractZipPayload(const char*, char**) { return 0; }
