/* A plugin-style host: every round loads the library, creates a manager through the C
   interface, sends one request, waits for its one callback, destroys the manager and
   unloads the library. The library's threads must never run code of an unloaded module.
     unload_host LIBRARY LOOPBACK_STATE ROUNDS
   LIBRARY is a path (POSIX) or a file name beside this program (Windows); LOOPBACK_STATE
   is the loopback server's state folder, whose `port` file names its port. Exits 0 after
   ROUNDS rounds, each with one non-null response. */
#include <vavezova/vavezova_c.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef void (*Function)(void);

#ifdef _WIN32
#  include <windows.h>
typedef HMODULE Module;
static Module openModule(const char* name) { return LoadLibraryA(name); }
static int closeModule(Module module) { return FreeLibrary(module) ? 0 : -1; }
static Function findSymbol(Module module, const char* name) { return (Function)GetProcAddress(module, name); }
static void yieldTheProcessor(void) { SwitchToThread(); }
#else
#  include <dlfcn.h>
#  include <sched.h>
typedef void* Module;
static Module openModule(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
static int closeModule(Module module) { return dlclose(module); }
static Function findSymbol(Module module, const char* name)
{
    void* symbol = dlsym(module, name);
    Function function;
    memcpy(&function, &symbol, sizeof function);
    return function;
}
static void yieldTheProcessor(void) { sched_yield(); }
#endif

typedef vavezova_manager*(VAVEZOVA_CALL* CreateFn)(const char*, vavezova_response_fn, void*);
typedef int(VAVEZOVA_CALL* SendFn)(vavezova_manager*, int, const char*);
typedef void(VAVEZOVA_CALL* DestroyFn)(vavezova_manager*);

enum { kWaitSeconds = 20 };

/* 0 while the round's callback has not come, 1 for a response, 2 for null. */
static atomic_int delivered;

static void VAVEZOVA_CALL onResponse(void* context, int id, const char* response)
{
    (void)context;
    (void)id;
    atomic_store(&delivered, response ? 1 : 2);
}

static int fail(int round, const char* what)
{
    fprintf(stderr, "unload_host: round %d: %s\n", round, what);
    return 1;
}

int main(int argc, char** argv)
{
    char url[128];
    int port = 0;
    int rounds;
    int round;
    char portFile[4096];
    FILE* file;
    if (argc != 4) {
        fprintf(stderr, "usage: unload_host LIBRARY LOOPBACK_STATE ROUNDS\n");
        return 2;
    }
    snprintf(portFile, sizeof portFile, "%s/port", argv[2]);
    file = fopen(portFile, "r");
    if (!file || fscanf(file, "%d", &port) != 1) return fail(0, "no loopback server port");
    fclose(file);
    snprintf(url, sizeof url, "http://127.0.0.1:%d/unload/echo", port);
    rounds = atoi(argv[3]);

    for (round = 1; round <= rounds; ++round) {
        Module module = openModule(argv[1]);
        CreateFn create;
        SendFn send;
        DestroyFn destroy;
        vavezova_manager* manager;
        time_t deadline;
        if (!module) return fail(round, "the library does not load");
        create = (CreateFn)findSymbol(module, "vavezova_manager_create");
        send = (SendFn)findSymbol(module, "vavezova_manager_send");
        destroy = (DestroyFn)findSymbol(module, "vavezova_manager_destroy");
        if (!create || !send || !destroy) return fail(round, "a function is missing");
        atomic_store(&delivered, 0);
        manager = create(url, &onResponse, NULL);
        if (!manager || send(manager, round, "<unload/>") != VAVEZOVA_OK) return fail(round, "no request");
        /* The library is unloaded as soon as the callback has come: a spin, not a sleep,
           so that the worker is still on its way out of the library then. */
        deadline = time(NULL) + kWaitSeconds;
        while (atomic_load(&delivered) == 0 && time(NULL) < deadline) yieldTheProcessor();
        if (atomic_load(&delivered) != 1) return fail(round, "no response came");
        destroy(manager);
        if (closeModule(module) != 0) return fail(round, "the library does not unload");
    }
    printf("unload_host: %d rounds\n", rounds);
    return 0;
}
