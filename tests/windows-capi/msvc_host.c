/* A Windows host of VAVezova's C interface built as an MSVC program (clang for
   i686-pc-windows-msvc, linked by lld-link against the package's vavezova.lib), with no
   C runtime start-up of its own: it calls kernel32 and msvcrt.dll directly.

   msvc_host BASE_URL PLAIN_RESPONSE COMPRESSED_RESPONSE
     sends both responses to BASE_URL/echo and decodes what comes back, the second as
     compressed; interrupts requests to BASE_URL/hold, which never answers; destroys a
     manager with a request in flight, whose response still comes. Prints "== FILE" and
     the tree's JSON for each file.
   msvc_host --out-of-memory
     with the address space taken, decoding a large payload ends in VAVEZOVA_OUT_OF_MEMORY,
     and a small one decodes again afterwards.
   Exit status 0 when everything behaved. */
#include <vavezova/vavezova_c.h>

/* What <windows.h> and the C runtime's headers declare, for the few functions used: the
   build machine has no Windows SDK, and the program needs nothing else. */
typedef void* HANDLE;
__declspec(dllimport) HANDLE
    __stdcall CreateSemaphoreA(void* attributes, long initial, long maximum, const char* name);
__declspec(dllimport) int __stdcall ReleaseSemaphore(HANDLE semaphore, long count, long* previous);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(HANDLE handle, unsigned long ms);
__declspec(dllimport) void __stdcall Sleep(unsigned long ms);
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, size_t size, unsigned long type,
                                                   unsigned long protection);
__declspec(dllimport) int __stdcall VirtualFree(void* address, size_t size, unsigned long type);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
#define MEM_RESERVE 0x2000
#define MEM_RELEASE 0x8000
#define PAGE_NOACCESS 0x01

typedef struct FILE FILE;
int __cdecl __getmainargs(int* argc, char*** argv, char*** environment, int expand, int* startInfo);
int __cdecl printf(const char* format, ...);
int __cdecl sprintf(char* out, const char* format, ...);
int __cdecl fflush(FILE* stream);
FILE* __cdecl fopen(const char* path, const char* mode);
size_t __cdecl fread(void* buffer, size_t size, size_t count, FILE* stream);
int __cdecl fclose(FILE* stream);
void* __cdecl malloc(size_t size);
void __cdecl free(void* block);
void* __cdecl memset(void* block, int byte, size_t size);
void* __cdecl memcpy(void* to, const void* from, size_t size);
size_t __cdecl strlen(const char* text);
int __cdecl strcmp(const char* a, const char* b);

#define HELD_ID 100
#define WAIT_MS 20000

/* Written by the callbacks, each slot by one callback before it posts the semaphore. */
static char* responses[3];
static volatile long held_calls;
static HANDLE arrived;

static char* copy_text(const char* text)
{
    char* copy;
    size_t size;
    if (!text) return NULL;
    size = strlen(text) + 1;
    copy = (char*)malloc(size);
    if (copy) memcpy(copy, text, size);
    return copy;
}

static void VAVEZOVA_CALL on_response(void* context, int id, const char* response)
{
    (void)context;
    if (id >= HELD_ID) {
        ++held_calls; /* interrupted: must never come */
        return;
    }
    if (id >= 0 && id < 3) responses[id] = copy_text(response);
    ReleaseSemaphore(arrived, 1, NULL);
}

static char* read_file(const char* path)
{
    enum { kMax = 1 << 20 };
    FILE* file = fopen(path, "rb");
    char* text;
    size_t size;
    if (!file) return NULL;
    text = (char*)malloc(kMax + 1);
    size = text ? fread(text, 1, kMax, file) : 0;
    fclose(file);
    if (text) text[size] = '\0';
    return text;
}

static int fail(const char* what)
{
    printf("msvc_host: %s\n", what);
    return 1;
}

static int print_decoded(const char* path, const char* response, int compressed)
{
    vavezova_object* tree = NULL;
    char* json;
    if (vavezova_decode_response(response, compressed, &tree) != VAVEZOVA_OK)
        return fail("decoded to nothing");
    json = vavezova_object_json(tree);
    if (!json) return fail("no JSON");
    printf("== %s\n%s\n", path, json);
    vavezova_free(json);
    vavezova_object_destroy(tree);
    return 0;
}

static int exchange(char** argv)
{
    static char url[1024];
    vavezova_manager *echo, *hold, *late;
    char* texts[2];
    int i, errors = 0;
    if (strlen(argv[1]) > sizeof url - 16) return fail("URL too long");
    arrived = CreateSemaphoreA(NULL, 0, 100, NULL);
    sprintf(url, "%s/echo", argv[1]);
    echo = vavezova_manager_create(url, on_response, NULL);
    late = vavezova_manager_create(url, on_response, NULL);
    sprintf(url, "%s/hold", argv[1]);
    hold = vavezova_manager_create(url, on_response, NULL);
    if (!arrived || !echo || !hold || !late) return fail("no manager");
    if (vavezova_manager_send(echo, 0, NULL) != VAVEZOVA_BAD_ARGUMENT)
        errors += fail("a null request was taken");

    for (i = 0; i < 2; ++i)
        if (vavezova_manager_send(hold, HELD_ID + i, "<held/>") != VAVEZOVA_OK)
            errors += fail("a send failed");
    Sleep(200);
    for (i = 0; i < 2; ++i) vavezova_manager_interrupt(hold, HELD_ID + i);

    for (i = 0; i < 2; ++i) {
        texts[i] = read_file(argv[i + 2]);
        if (!texts[i]) return fail("a file cannot be read");
        if (vavezova_manager_send(echo, i, texts[i]) != VAVEZOVA_OK) errors += fail("a send failed");
    }
    if (vavezova_manager_send(late, 2, "late") != VAVEZOVA_OK) errors += fail("the late send failed");
    vavezova_manager_destroy(late); /* its request runs on and delivers */

    for (i = 0; i < 3; ++i)
        if (WaitForSingleObject(arrived, WAIT_MS) != 0) return fail("a response did not come");
    for (i = 0; i < 2; ++i) {
        if (!responses[i] || strcmp(responses[i], texts[i]) != 0)
            errors += fail("an echo differs from its request");
        else
            errors += print_decoded(argv[i + 2], responses[i], i == 1);
        free(responses[i]);
        free(texts[i]);
    }
    if (!responses[2] || strcmp(responses[2], "late") != 0)
        errors += fail("the destroyed manager's request did not deliver");
    free(responses[2]);
    vavezova_manager_destroy(echo);
    vavezova_manager_destroy(hold);
    Sleep(300);
    if (held_calls != 0) errors += fail("an interrupted request was delivered");
    return errors;
}

static int out_of_memory(void)
{
    enum { kBlocks = 8192, kBlock = 1 << 20, kPayload = 64 << 20 };
    static void* blocks[kBlocks];
    char* payload = (char*)malloc(kPayload + 32);
    vavezova_object* tree = NULL;
    int taken = 0, status, after, errors = 0;
    if (!payload) return fail("no payload");
    memcpy(payload, "<string>", 8);
    memset(payload + 8, 'a', kPayload);
    memcpy(payload + 8 + kPayload, "</string>", 10);
    /* Every free megabyte of the address space is taken, then 8 of them given back. */
    while (taken < kBlocks
           && (blocks[taken] = VirtualAlloc(NULL, kBlock, MEM_RESERVE, PAGE_NOACCESS)) != NULL)
        ++taken;
    for (after = 0; after < 8 && taken > 0; ++after) VirtualFree(blocks[--taken], 0, MEM_RELEASE);
    status = vavezova_decode_payload(payload, 0, &tree);
    while (taken > 0) VirtualFree(blocks[--taken], 0, MEM_RELEASE);
    free(payload);
    if (status != VAVEZOVA_OUT_OF_MEMORY || tree != NULL)
        errors += fail("a decode without memory did not say so");
    if (vavezova_decode_payload("<string>after</string>", 0, &tree) != VAVEZOVA_OK
        || strcmp(vavezova_string_text(tree), "after") != 0)
        errors += fail("no decode after running out of memory");
    vavezova_object_destroy(tree);
    if (!errors) printf("out of memory: VAVEZOVA_OUT_OF_MEMORY, then decoding again\n");
    return errors;
}

static int run(void)
{
    int argc = 0, start_info = 0, errors;
    char** argv = NULL;
    char** environment = NULL;
    vavezova_platform* platform;
    __getmainargs(&argc, &argv, &environment, 0, &start_info);
    /* The platform is held throughout: decoding survives running out of memory only so. */
    platform = vavezova_platform_hold();
    if (!platform || !vavezova_platform_is_up(platform)) return fail("no XML platform");
    if (argc == 2 && strcmp(argv[1], "--out-of-memory") == 0)
        errors = out_of_memory();
    else if (argc == 4)
        errors = exchange(argv);
    else
        errors = fail("usage: msvc_host BASE_URL PLAIN_RESPONSE COMPRESSED_RESPONSE | --out-of-memory");
    vavezova_platform_release(platform);
    return errors;
}

void __cdecl host_start(void)
{
    int errors = run();
    fflush(NULL);
    ExitProcess(errors ? 1u : 0u);
}
