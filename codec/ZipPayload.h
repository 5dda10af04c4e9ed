#pragma once

// Extracts the payload of a compressed response: text is the base64 form of a ZIP
// archive. On success *out becomes a malloc'd, NUL-terminated buffer holding the bytes of
// the archive's last entry, which the caller frees with free(); when nothing could be
// extracted *out is left as it was. Always returns 0.
int extractZipPayload(const char* text, char** out);
