/* A stand-in libcurl for the tests of a partial libcurl: the easy functions that the
 * transport uses, minus the one that STUB_WITHOUT names, each recording how it was called.
 * perform "receives" a fixed body through the write callback when one was set.
 * STUB_WITHOUT: 1 curl_easy_setopt, 2 curl_slist_append, 3 the scheme limit as text
 * (CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR, as before libcurl 7.85), 4 any
 * scheme limit (those and the bitmask CURLOPT_PROTOCOLS and CURLOPT_REDIR_PROTOCOLS):
 * setopt then answers CURLE_UNKNOWN_OPTION; 5 curl_global_init. */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  define EXPORT __declspec(dllexport)
#else
#  define EXPORT __attribute__((visibility("default")))
#endif

enum { kOptions = 30000, kUnknownOption = 48 };
typedef size_t (*WriteFunction)(char*, size_t, size_t, void*);

static int gHandle;
static int gOptionCalls[kOptions];
static void* gOptionValues[kOptions];
static int gPerformCalls;
static int gCleanupCalls;
static int gLiveLists;

static int gGlobalInitCalls;
static long gGlobalInitFlags;
static int gEasyInitsBeforeGlobalInit;

/* Called from several threads at once by the tests of the global initialisation. */
EXPORT void* curl_easy_init(void)
{
    if (__atomic_load_n(&gGlobalInitCalls, __ATOMIC_SEQ_CST) == 0)
        __atomic_fetch_add(&gEasyInitsBeforeGlobalInit, 1, __ATOMIC_SEQ_CST);
    return &gHandle;
}

#if STUB_WITHOUT != 5
EXPORT int curl_global_init(long flags)
{
    __atomic_store_n(&gGlobalInitFlags, flags, __ATOMIC_SEQ_CST);
    __atomic_fetch_add(&gGlobalInitCalls, 1, __ATOMIC_SEQ_CST);
    return 0;
}
#endif

#if STUB_WITHOUT != 1
EXPORT int curl_easy_setopt(void* handle, int option, ...)
{
    va_list args;
    (void)handle;
    if (option < 0 || option >= kOptions) return kUnknownOption;
    if (STUB_WITHOUT >= 3 && (option == 10318 || option == 10319)) return kUnknownOption;
    if (STUB_WITHOUT == 4 && (option == 181 || option == 182)) return kUnknownOption;
    va_start(args, option);
    if (option < 10000)
        gOptionValues[option] = (void*)(size_t)va_arg(args, long);
    else if (option < 20000)
        gOptionValues[option] = va_arg(args, void*);
    else
        gOptionValues[option] = (void*)va_arg(args, WriteFunction);
    va_end(args);
    ++gOptionCalls[option];
    return 0;
}
#endif

EXPORT int curl_easy_perform(void* handle)
{
    static char body[] = "<stub>answer</stub>";
    WriteFunction write = (WriteFunction)gOptionValues[20011];
    (void)handle;
    ++gPerformCalls;
    if (write && gOptionValues[10001]) write(body, 1, strlen(body), gOptionValues[10001]);
    return 0;
}

EXPORT void curl_easy_cleanup(void* handle)
{
    (void)handle;
    ++gCleanupCalls;
}

struct curl_slist {
    char* data;
    struct curl_slist* next;
};

#if STUB_WITHOUT != 2
EXPORT struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    struct curl_slist* node = calloc(1, sizeof *node);
    struct curl_slist* last = list;
    node->data = strdup(text);
    ++gLiveLists;
    if (!list) return node;
    while (last->next) last = last->next;
    last->next = node;
    return list;
}
#endif

EXPORT void curl_slist_free_all(struct curl_slist* list)
{
    while (list) {
        struct curl_slist* next = list->next;
        free(list->data);
        free(list);
        --gLiveLists;
        list = next;
    }
}

/* What the tests read back. */
EXPORT int stub_option_calls(int option) { return gOptionCalls[option]; }
EXPORT void* stub_option_value(int option) { return gOptionValues[option]; }
EXPORT int stub_perform_calls(void) { return gPerformCalls; }
EXPORT int stub_cleanup_calls(void) { return gCleanupCalls; }
EXPORT int stub_live_lists(void) { return gLiveLists; }
EXPORT int stub_global_init_calls(void) { return gGlobalInitCalls; }
EXPORT long stub_global_init_flags(void) { return gGlobalInitFlags; }
EXPORT int stub_easy_inits_before_global_init(void) { return gEasyInitsBeforeGlobalInit; }
