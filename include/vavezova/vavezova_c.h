/* VAVezova's C interface: the request manager, the decoders and read access to the
   decoded trees through plain C calls, for hosts of any compiler and language. It is
   exported from the same library as the C++ classes (libvavezova.so, vavezova.dll) and
   compiles as C89 and as C++.

   On Windows every function is __cdecl and exported under its plain name, so a host may
   also find it with GetProcAddress. Every block that a function hands out is freed
   through this interface (vavezova_free, vavezova_object_destroy), never with the
   host's own free: the host's C runtime need not be the library's. No exception ever
   leaves a function of this interface: a function that gives a status gives
   VAVEZOVA_OUT_OF_MEMORY when memory ran out and VAVEZOVA_FAILED when its work stopped for
   any other reason (such as a text past the size limit of a 32-bit process's strings);
   one that gives a pointer or a number gives null or 0 instead.

   What differs by width (the library exists for Linux x86-64 and for 32-bit and 64-bit
   Windows, from the same sources): unsigned long, the type of table rows and columns, is
   32 bits on Windows of both widths and 64 bits on Linux x86-64, so a Windows table's row
   and column numbers and counts stop at 4294967295 (a cell stored there makes the count
   4294967295, the largest it can hold). size_t (list, map and child counts and indexes,
   entry counts) and pointers are 32 bits in a 32-bit process and 64 bits in a 64-bit one;
   a 32-bit process's 2-4 GB of address space is what bounds a decode there, and running
   out of it gives VAVEZOVA_OUT_OF_MEMORY. Nothing else differs: the same functions, kinds,
   results and bounds on every platform. */
#ifndef VAVEZOVA_VAVEZOVA_C_H
#define VAVEZOVA_VAVEZOVA_C_H

#include <stddef.h>

#if defined(_WIN32)
#  define VAVEZOVA_CALL __cdecl
#  if defined(VAVEZOVA_BUILDING)
#    define VAVEZOVA_C_API __declspec(dllexport)
#  elif defined(VAVEZOVA_STATIC)
#    define VAVEZOVA_C_API
#  else
#    define VAVEZOVA_C_API __declspec(dllimport)
#  endif
#else
#  define VAVEZOVA_CALL
#  define VAVEZOVA_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vavezova_manager vavezova_manager;
typedef struct vavezova_object vavezova_object; /* a node of a decoded tree */
typedef struct vavezova_platform vavezova_platform;

enum {
    VAVEZOVA_OK = 0,
    VAVEZOVA_NOTHING = 1,
    VAVEZOVA_OUT_OF_MEMORY = 2,
    VAVEZOVA_BAD_ARGUMENT = 3,
    VAVEZOVA_FAILED = 4 /* the work stopped by an error other than running out of memory */
};

/* The library's version, "MAJOR.MINOR.PATCH": a text of the library's own, never freed. */
VAVEZOVA_C_API const char* VAVEZOVA_CALL vavezova_version(void);

/* ---- Requests ----
   on_response(context, id, response) runs once for every request that is not interrupted,
   on the request's own worker thread (calls for different requests overlap). response is
   the NUL-terminated body (also of an HTTP error status), or null when nothing arrived or
   the body holds a NUL byte; it is lent for the call only. A manager made with
   vavezova_manager_create_ex calls on_outcome instead, which is told how the request ended.
   An id may be sent again while its earlier request runs: both run and deliver.

   Threads: send and interrupt may be called at once from any threads; destroy must not
   overlap another call on the same manager, which is not used after it. Inside
   on_response or on_outcome a host may send, interrupt the id being delivered, and destroy
   the manager (the request being delivered, and any others running, finish as destroy
   says). Keep context valid until every request has ended.

   Unloading: a host may unload the library (dlclose, FreeLibrary) once its managers are
   destroyed and each of their requests has had its call or been interrupted. A request's
   thread still on its way out of the library then keeps the library's code in place: on
   Linux the library is never unmapped once loaded, on Windows every thread that the
   library starts holds a reference to the DLL until it has ended. */
typedef void(VAVEZOVA_CALL* vavezova_response_fn)(void* context, int id, const char* response);

/* How a request ended: the kind, and for a failure its reason. */
enum { VAVEZOVA_REQUEST_ANSWERED = 0, VAVEZOVA_REQUEST_FAILED = 1 };
enum {
    VAVEZOVA_NO_REASON = 0,
    VAVEZOVA_UNSUPPORTED_SCHEME = 1, /* neither http nor https; nothing was accessed */
    VAVEZOVA_CURL_MISSING = 2,       /* libcurl missing, or lacking a function it needs */
    VAVEZOVA_HOST_NOT_RESOLVED = 3,
    VAVEZOVA_CONNECTION_REFUSED = 4,
    VAVEZOVA_TLS_HANDSHAKE = 5,
    VAVEZOVA_TLS_CERTIFICATE = 6, /* the server's certificate was not accepted */
    VAVEZOVA_TIMED_OUT = 7,       /* see limit */
    VAVEZOVA_CUT_SHORT = 8,       /* the response had begun when the transfer failed */
    VAVEZOVA_TOO_LARGE = 9,       /* the body passed max_bytes */
    VAVEZOVA_REQUEST_OUT_OF_MEMORY = 10,
    VAVEZOVA_OTHER_FAILURE = 11 /* see curl_code and curl_message */
};
/* Which time-out fired, for VAVEZOVA_TIMED_OUT. */
enum {
    VAVEZOVA_NO_LIMIT = 0,
    VAVEZOVA_CONNECT_LIMIT = 1,
    VAVEZOVA_WHOLE_LIMIT = 2,
    VAVEZOVA_STALL_LIMIT = 3
};

/* Lent to on_outcome for the call only: copy what you want to keep. */
typedef struct vavezova_outcome {
    int kind;                 /* VAVEZOVA_REQUEST_ANSWERED or VAVEZOVA_REQUEST_FAILED */
    int reason;               /* VAVEZOVA_NO_REASON for an answer */
    long http_status;         /* the response's status (4xx and 5xx are answers too); 0 when none */
    const char* body;         /* an answer's body, NUL bytes included, then one NUL; "" when empty;
                         null for a failure */
    size_t length;            /* the body's bytes, without that last NUL */
    int curl_code;            /* libcurl's result code, 0 for an answer */
    const char* curl_message; /* libcurl's error text, "" when it gave none */
    int limit;                /* for VAVEZOVA_TIMED_OUT: the VAVEZOVA_..._LIMIT that fired */
    long limit_ms;            /* and its value (300000 for libcurl's own connect time-out) */
} vavezova_outcome;
typedef void(VAVEZOVA_CALL* vavezova_outcome_fn)(void* context, int id, const vavezova_outcome* outcome);

/* Time-outs in milliseconds and a size limit; 0 in a field means none of the library's
   own. connect_timeout_ms covers the connection and TLS handshake (with 0 libcurl still
   applies its own 300 s; -1 lifts that too); timeout_ms the whole request; a transfer that
   moves fewer than stall_bytes bytes (1 when 0) within stall_ms stops; a body past
   max_bytes stops the transfer (without it an endless body grows until memory runs out). */
typedef struct vavezova_limits {
    long connect_timeout_ms;
    long timeout_ms;
    long stall_ms;
    long stall_bytes;
    size_t max_bytes;
} vavezova_limits;

/* A manager for url (handed to libcurl unchanged; null counts as empty); null when memory
   runs out or on_response is null. */
VAVEZOVA_C_API vavezova_manager* VAVEZOVA_CALL vavezova_manager_create(const char* url,
                                                                       vavezova_response_fn on_response,
                                                                       void* context);
/* A manager for url whose requests have limits (null: none) and end in one
   on_outcome(context, id, outcome) each; null when memory runs out or on_outcome is null. */
VAVEZOVA_C_API vavezova_manager* VAVEZOVA_CALL vavezova_manager_create_ex(const char* url,
                                                                          const vavezova_limits* limits,
                                                                          vavezova_outcome_fn on_outcome,
                                                                          void* context);
/* How a manager's requests connect, as QVConnectionSettings (QVConnectionSettings.h) says:
   keep_connections non-zero keeps connections, TLS sessions and name lookups from one
   request to the next (as HTTP/1.1; an old libcurl that cannot share them leaves every
   request on a fresh connection). The files: a PEM CA bundle or an OpenSSL hashed folder
   trusted instead of the system's (Schannel takes no folder), a client certificate and its
   key (PEM; with Schannel a PKCS#12 file holding both, and no key), and a pinned public key
   ("sha256//BASE64", or a key file). Every text is copied; null or "" means the default.
   Verification of the server's certificate and name is never switched off. */
typedef struct vavezova_connection_settings {
    int keep_connections;
    const char* ca_file;
    const char* ca_folder;
    const char* client_certificate;
    const char* client_key;
    const char* pinned_public_key;
} vavezova_connection_settings;

/* Sets how the requests sent from now on connect (null: the defaults again); requests
   already running keep theirs. VAVEZOVA_OK, VAVEZOVA_OUT_OF_MEMORY (nothing changed), or
   VAVEZOVA_BAD_ARGUMENT for a null manager. May overlap send and interrupt. */
VAVEZOVA_C_API int VAVEZOVA_CALL
vavezova_manager_set_connection(vavezova_manager* manager, const vavezova_connection_settings* settings);
/* Posts a copy of request (HTTP/1.0 POST, HTTP/1.1 on kept connections, SOAPAction "") as
   request id and returns at once: VAVEZOVA_OK when it started, VAVEZOVA_OUT_OF_MEMORY when
   it could not be set up (then no call comes for it), VAVEZOVA_BAD_ARGUMENT for a null
   manager or request, VAVEZOVA_FAILED when it could not be set up for another reason (then
   no call comes either). */
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_manager_send(vavezova_manager* manager, int id,
                                                       const char* request);
/* Stops every request of id that is running: for each, waits out a delivery in progress,
   then blocks for 200 ms while the transfer is aborted. After it returns, no call for id
   runs or comes, also when id was sent more than once, unless id is sent again
   meanwhile. */
VAVEZOVA_C_API void VAVEZOVA_CALL vavezova_manager_interrupt(vavezova_manager* manager, int id);
/* Frees the manager without stopping or waiting for its requests, which run on, deliver
   and end by themselves. */
VAVEZOVA_C_API void VAVEZOVA_CALL vavezova_manager_destroy(vavezova_manager* manager);

/* ---- Decoding ----
   A whole SOAP response (text only read), or one payload text: XML, or with compressed
   non-zero the base64 text of a ZIP archive holding it. VAVEZOVA_OK and a new tree in
   *result, VAVEZOVA_NOTHING and null when nothing could be decoded, VAVEZOVA_OUT_OF_MEMORY
   and null when memory ran out, VAVEZOVA_BAD_ARGUMENT for a null text or result,
   VAVEZOVA_FAILED and null when decoding stopped by another error. Calls may run on several
   threads at once. */
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_decode_response(const char* text, int compressed,
                                                          vavezova_object** result);
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_decode_payload(const char* text, int compressed,
                                                         vavezova_object** result);
/* Why a decode gave what it gave (as QVDecodeResult.h tells it for C++): a status, for
   VAVEZOVA_DECODE_NOT_WELL_FORMED and VAVEZOVA_DECODE_INCOMPLETE the 1-based line and
   column of the parser's first fatal error, one line for a person (empty when decoded), for VAVEZOVA_DECODE_SOAP_FAULT the
   first fault's faultcode, faultstring, faultactor and detail texts (SOAP 1.2: Code/Value,
   Reason/Text, Role, Detail; empty when absent), for VAVEZOVA_DECODE_ARCHIVE_FAULT the
   archive reader's result code. */
enum {
    VAVEZOVA_DECODE_DECODED = 0,
    VAVEZOVA_DECODE_EMPTY = 1,
    VAVEZOVA_DECODE_NOT_WELL_FORMED = 2,
    VAVEZOVA_DECODE_NOT_READ = 3, /* a document type, an XML version other than 1.0 and 1.1 */
    VAVEZOVA_DECODE_NOT_SOAP = 4, /* no soapenv:Body, or no response element in it */
    VAVEZOVA_DECODE_SOAP_FAULT = 5,
    VAVEZOVA_DECODE_NO_CARRIER = 6, /* no carrying element, or one without text */
    VAVEZOVA_DECODE_PAYLOAD_UNDECODED = 7,
    VAVEZOVA_DECODE_ARCHIVE_FAULT = 8,
    VAVEZOVA_DECODE_OUT_OF_MEMORY = 9,
    VAVEZOVA_DECODE_INCOMPLETE = 10 /* a tree of what came before text that is not well-formed */
};
typedef struct vavezova_decode_result {
    int status;
    unsigned long line;
    unsigned long column;
    const char* description;
    const char* fault_code;
    const char* fault_string;
    const char* fault_actor;
    const char* fault_detail;
    int archive_code;
} vavezova_decode_result;
/* As the two calls above; besides, when why is not null, *why becomes one block for
   vavezova_free that holds the result and its texts (null when memory ran out, which the
   returned VAVEZOVA_OUT_OF_MEMORY also says). */
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_decode_response_explained(const char* text, int compressed,
                                                                    vavezova_object** result,
                                                                    vavezova_decode_result** why);
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_decode_payload_explained(const char* text, int compressed,
                                                                   vavezova_object** result,
                                                                   vavezova_decode_result** why);
/* The tree as JSON, exactly as `vavezova decode --json` prints it (null object: "null"), in
   a block for vavezova_free; null when memory runs out. */
VAVEZOVA_C_API char* VAVEZOVA_CALL vavezova_object_json(const vavezova_object* object);
/* Frees a tree that a decode function gave (null is allowed); never a borrowed node. */
VAVEZOVA_C_API void VAVEZOVA_CALL vavezova_object_destroy(vavezova_object* object);
/* Frees a block that this interface handed out (null is allowed). */
VAVEZOVA_C_API void VAVEZOVA_CALL vavezova_free(void* block);

/* ---- Reading a tree ----
   Only in a library built against the host stand-in, whose reading extension these use (a
   host with libraries of its own reads its trees through those). Every node and text
   pointer that these give is borrowed from the tree and lives as long as it does. A call
   on a node of another kind (or null) gives null, 0 or VAVEZOVA_BAD_ARGUMENT. Texts are UTF-8 on Linux, the ANSI code page on Windows. */
enum {
    VAVEZOVA_KIND_NULL = 0,
    VAVEZOVA_KIND_STRING = 1,
    VAVEZOVA_KIND_LIST = 2,
    VAVEZOVA_KIND_MAP = 3,
    VAVEZOVA_KIND_TREE = 4,
    VAVEZOVA_KIND_TABLE = 5,
    VAVEZOVA_KIND_OTHER = 6 /* a host class of another kind */
};
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_object_kind(const vavezova_object* object);

/* A string's text. */
VAVEZOVA_C_API const char* VAVEZOVA_CALL vavezova_string_text(const vavezova_object* string);

/* A list's number of items, and the item at index (null also when stored as null). */
VAVEZOVA_C_API size_t VAVEZOVA_CALL vavezova_list_size(const vavezova_object* list);
VAVEZOVA_C_API const vavezova_object* VAVEZOVA_CALL vavezova_list_item(const vavezova_object* list,
                                                                       size_t index);

/* A map's number of entries; the object under key (null when absent or stored as null). */
VAVEZOVA_C_API size_t VAVEZOVA_CALL vavezova_map_size(const vavezova_object* map);
VAVEZOVA_C_API const vavezova_object* VAVEZOVA_CALL vavezova_map_get(const vavezova_object* map,
                                                                     const char* key);
/* Every entry of a map, by key in byte order: *entries becomes a block of *count entries
   for vavezova_free (null when the map is empty), whose keys and items are borrowed from
   the tree. VAVEZOVA_OK, VAVEZOVA_OUT_OF_MEMORY, VAVEZOVA_FAILED, or VAVEZOVA_BAD_ARGUMENT
   (not a map, or a null out pointer). */
typedef struct vavezova_map_entry {
    const char* key;
    const vavezova_object* item;
} vavezova_map_entry;
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_map_entries(const vavezova_object* map,
                                                      vavezova_map_entry** entries, size_t* count);

/* A tree node's name, its object (the attribute map or the object it wraps; null when it
   has none), its number of children and the child node at index. */
VAVEZOVA_C_API const char* VAVEZOVA_CALL vavezova_tree_name(const vavezova_object* tree);
VAVEZOVA_C_API const vavezova_object* VAVEZOVA_CALL vavezova_tree_object(const vavezova_object* tree);
VAVEZOVA_C_API size_t VAVEZOVA_CALL vavezova_tree_child_count(const vavezova_object* tree);
VAVEZOVA_C_API const vavezova_object* VAVEZOVA_CALL vavezova_tree_child(const vavezova_object* tree,
                                                                        size_t index);

/* A table's row, column, header row and header column counts, and the text of the cell at
   (row, col): null when no cell is stored there. */
VAVEZOVA_C_API unsigned long VAVEZOVA_CALL vavezova_table_rows(const vavezova_object* table);
VAVEZOVA_C_API unsigned long VAVEZOVA_CALL vavezova_table_cols(const vavezova_object* table);
VAVEZOVA_C_API unsigned long VAVEZOVA_CALL vavezova_table_header_rows(const vavezova_object* table);
VAVEZOVA_C_API unsigned long VAVEZOVA_CALL vavezova_table_header_cols(const vavezova_object* table);
VAVEZOVA_C_API const char* VAVEZOVA_CALL vavezova_table_cell(const vavezova_object* table, unsigned long row,
                                                             unsigned long col);
/* Every stored cell of a table, by row and then column, as vavezova_map_entries gives a
   map's entries. */
typedef struct vavezova_table_entry {
    unsigned long row;
    unsigned long col;
    const char* text;
} vavezova_table_entry;
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_table_entries(const vavezova_object* table,
                                                        vavezova_table_entry** entries, size_t* count);

/* ---- The XML platform ----
   A hold keeps the library's XML platform (its own Xerces-C) up while it lives, which
   saves bringing it up and down on every decode; decoding survives running out of memory
   only while a hold is made. Holds may be made and released on several threads at once,
   and may nest. Null when memory runs out while the platform comes up. */
VAVEZOVA_C_API vavezova_platform* VAVEZOVA_CALL vavezova_platform_hold(void);
/* Whether the platform came up under this hold (non-zero) or failed to start. */
VAVEZOVA_C_API int VAVEZOVA_CALL vavezova_platform_is_up(const vavezova_platform* hold);
/* Ends a hold (null is allowed). */
VAVEZOVA_C_API void VAVEZOVA_CALL vavezova_platform_release(vavezova_platform* hold);

#ifdef __cplusplus
}
#endif

#endif
