/* A host in plain C of VAVezova's C interface: it sends SOAP responses to an echo service
   and decodes what comes back, interrupts requests to a service that never answers,
   destroys a manager with a request in flight, and prints each decoded tree twice: as the
   library's JSON and as JSON that it writes itself by walking the tree.

   c_host BASE_URL FILE...
     BASE_URL/echo answers with the request's body, BASE_URL/hold never answers (the
     tests' loopback server gives both). A FILE whose name ends in .compressed.xml is
     decoded as compressed, one in a folder named payloads as a bare payload. Prints, for each FILE, "== FILE", the library's JSON, "-- walk"
     and the walked JSON; exit status 0 when everything behaved. */
#if !defined(_WIN32)
#  define _POSIX_C_SOURCE 200809L
#endif

#include <vavezova/vavezova_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
typedef HANDLE signal_t;
/* Starts at zero, so a wait blocks until a post. The ceiling of 1000 leaves ample room for the at
   most 64 answers that main waits for. */
static void signal_init(signal_t* s) { *s = CreateSemaphoreA(NULL, 0, 1000, NULL); }
static void signal_post(signal_t* s) { ReleaseSemaphore(*s, 1, NULL); }
/* Gives 1 when a post was taken and 0 on timeout or failure, the same contract as the POSIX
   version below. */
static int signal_wait(signal_t* s, int ms) { return WaitForSingleObject(*s, (DWORD)ms) == WAIT_OBJECT_0; }
static void pause_ms(int ms) { Sleep((DWORD)ms); }
#else
#  include <errno.h>
#  include <semaphore.h>
#  include <time.h>
typedef sem_t signal_t;
static void signal_init(signal_t* s) { sem_init(s, 0, 0); }
static void signal_post(signal_t* s) { sem_post(s); }
/* sem_timedwait takes an absolute CLOCK_REALTIME deadline, so the relative ms is added to the
   present time once, before the loop. */
static int signal_wait(signal_t* s, int ms)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (long)(ms % 1000) * 1000000L;
    /* tv_nsec must stay below one second, or sem_timedwait rejects the deadline. With ms = 1500
       and a clock at 700000000 ns, the sum 1200000000 becomes one more second and 200000000 ns. */
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    /* An interruption by a signal handler retries against the same deadline, so it does not
       lengthen the wait. Any other error, the timeout included, gives 0. */
    while (sem_timedwait(s, &until) != 0)
        if (errno != EINTR) return 0;
    return 1;
}
static void pause_ms(int ms)
{
    struct timespec pause;
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&pause, NULL);
}
#endif

/* Slots 0 to files - 1 belong to the echoed files and slot files to the late request, so main
   accepts at most 63 files. */
#define MAX_REQUESTS 64
/* Ids from here upwards mark requests to the hold service. They lie above MAX_REQUESTS, so they
   cannot collide with a slot index. */
#define HELD_ID 1000
#define WAIT_MS 20000

/* What the callbacks leave for the main thread: one slot per request id. Each slot is
   written by one callback only, before it posts the signal that the main thread waits for. */
struct responses {
    /* Malloc'd copies, null when the response was null or the copy failed; main frees them. */
    char* text[MAX_REQUESTS];
    /* main expects exactly 1 for each request it sent, so a repeated callback shows up as well as
       a missing one. */
    int calls[MAX_REQUESTS];
    int held_calls;
    signal_t arrived;
};

static char* copy_text(const char* text)
{
    char* copy;
    if (!text) return NULL;
    copy = (char*)malloc(strlen(text) + 1);
    if (copy) strcpy(copy, text);
    return copy;
}

static void VAVEZOVA_CALL on_response(void* context, int id, const char* response)
{
    struct responses* responses = (struct responses*)context;
    /* Leaves without posting, so a stray answer to a held request cannot stand in for one of the
       files + 1 answers that main counts. */
    if (id >= HELD_ID) {
        ++responses->held_calls; /* an interrupted request: must never come */
        return;
    }
    if (id >= 0 && id < MAX_REQUESTS) {
        responses->text[id] = copy_text(response);
        ++responses->calls[id];
    }
    /* Posted last: the semaphore orders the slot's writes before main's reads. An id outside the
       slots posts too, but stores nothing. */
    signal_post(&responses->arrived);
}

/* Binary mode keeps the size from ftell equal to what fread delivers, on Windows too. A short read
   or any other failure gives null rather than a truncated text; an empty file gives an empty
   string. The caller frees the result. */
static char* read_file(const char* path)
{
    FILE* file = fopen(path, "rb");
    char* text = NULL;
    long size;
    if (!file) return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        text = (char*)malloc((size_t)size + 1);
        if (text && fread(text, 1, (size_t)size, file) == (size_t)size)
            text[size] = '\0';
        else {
            free(text);
            text = NULL;
        }
    }
    fclose(file);
    return text;
}

/* The length test comes first, so that the pointer never lands before the start of text: "a.xml"
   has 5 characters against the 15 of ".compressed.xml" and is refused without a comparison. */
static int ends_with(const char* text, const char* end)
{
    size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

/* ---- JSON written by walking the tree: the library's layout, for UTF-8 texts ---- */

/* Two blanks a level, down to 32 levels: deeper lines are indented as the 32nd. */
static void indent(int depth)
{
    int i;
    putchar('\n');
    for (i = 0; i < depth && i < 32; ++i) fputs("  ", stdout);
}

static void text(const char* value)
{
    putchar('"');
    for (; *value; ++value) {
        unsigned char c = (unsigned char)*value;
        if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c == '\n')
            fputs("\\n", stdout);
        else if (c == '\r')
            fputs("\\r", stdout);
        else if (c == '\t')
            fputs("\\t", stdout);
        else if (c == '\b')
            fputs("\\b", stdout);
        else if (c == '\f')
            fputs("\\f", stdout);
        else if (c < 0x20)
            printf("\\u%04x", c);
        else
            putchar(c);
    }
    putchar('"');
}

/* Writes all that precedes a member's value; the caller writes the value next. The name goes out
   unescaped, so it has to be a plain literal; map keys, which come from the data, go through text
   instead. */
static void member(int depth, int first, const char* name)
{
    if (!first) putchar(',');
    indent(depth);
    printf("\"%s\": ", name);
}

/* Declared ahead because walk_items and walk call each other. */
static void walk(const vavezova_object* object, int depth);

/* "name": [items...], an empty array as [] */
static void walk_items(int depth, const char* name, const vavezova_object* parent, size_t count,
                       const vavezova_object*(VAVEZOVA_CALL* item)(const vavezova_object*, size_t))
{
    size_t i;
    member(depth, 0, name);
    putchar('[');
    for (i = 0; i < count; ++i) {
        if (i) putchar(',');
        indent(depth + 1);
        walk(item(parent, i), depth + 1);
    }
    if (count) indent(depth);
    putchar(']');
}

/* Writes a node with no indent before it and no newline after it, so the caller decides where it
   stands. depth is the level of the closing brace, and the members sit one level deeper. Nested
   objects recurse, so stack use grows with the depth of the tree. */
static void walk(const vavezova_object* object, int depth)
{
    /* Indexed by the kind's value, so the order has to match the VAVEZOVA_KIND_ constants. A kind
       without a branch below prints its name and no further members. */
    static const char* const kinds[] = {"null", "string", "list", "map", "tree", "table", "object"};
    int kind = vavezova_object_kind(object);
    size_t i;
    if (kind == VAVEZOVA_KIND_NULL) {
        fputs("null", stdout);
        return;
    }
    putchar('{');
    member(depth + 1, 1, "kind");
    text(kinds[kind]);
    if (kind == VAVEZOVA_KIND_STRING) {
        member(depth + 1, 0, "text");
        text(vavezova_string_text(object));
    } else if (kind == VAVEZOVA_KIND_LIST) {
        walk_items(depth + 1, "items", object, vavezova_list_size(object), vavezova_list_item);
    } else if (kind == VAVEZOVA_KIND_MAP) {
        vavezova_map_entry* entries = NULL;
        size_t count = 0;
        /* The markers in angle brackets are not valid JSON, so a failed call or two accessors that
           disagree show up in the printed walk. They do not change the exit status. */
        if (vavezova_map_entries(object, &entries, &count) != VAVEZOVA_OK
            || count != vavezova_map_size(object))
            fputs("<map entries failed>", stdout);
        member(depth + 1, 0, "entries");
        putchar('{');
        for (i = 0; i < count; ++i) {
            if (i) putchar(',');
            indent(depth + 2);
            text(entries[i].key);
            fputs(": ", stdout);
            /* Compares pointers, not contents: looking up a key has to give the very object that
               the entry array lists for it. */
            if (vavezova_map_get(object, entries[i].key) != entries[i].item)
                fputs("<lookup differs>", stdout);
            walk(entries[i].item, depth + 2);
        }
        if (count) indent(depth + 1);
        putchar('}');
        /* The library allocated the array, so its own function releases it; on Windows the host's
           free may belong to a different C runtime. */
        vavezova_free(entries);
    } else if (kind == VAVEZOVA_KIND_TREE) {
        member(depth + 1, 0, "name");
        text(vavezova_tree_name(object));
        member(depth + 1, 0, "object");
        walk(vavezova_tree_object(object), depth + 1);
        walk_items(depth + 1, "children", object, vavezova_tree_child_count(object), vavezova_tree_child);
    } else if (kind == VAVEZOVA_KIND_TABLE) {
        vavezova_table_entry* cells = NULL;
        size_t count = 0;
        member(depth + 1, 0, "rows");
        printf("%lu", vavezova_table_rows(object));
        member(depth + 1, 0, "cols");
        printf("%lu", vavezova_table_cols(object));
        member(depth + 1, 0, "headerRows");
        printf("%lu", vavezova_table_header_rows(object));
        member(depth + 1, 0, "headerCols");
        printf("%lu", vavezova_table_header_cols(object));
        if (vavezova_table_entries(object, &cells, &count) != VAVEZOVA_OK)
            fputs("<table entries failed>", stdout);
        member(depth + 1, 0, "cells");
        putchar('[');
        /* The loop runs over the cells that the library lists, not over rows times cols, which is
           why each one is printed with its own row and col. */
        for (i = 0; i < count; ++i) {
            if (i) putchar(',');
            indent(depth + 2);
            /* Again a comparison of pointers: the lookup by row and column has to return the same
               stored string as the entry, not merely an equal one. */
            if (vavezova_table_cell(object, cells[i].row, cells[i].col) != cells[i].text)
                fputs("<cell differs>", stdout);
            printf("{");
            member(depth + 3, 1, "row");
            printf("%lu", cells[i].row);
            member(depth + 3, 0, "col");
            printf("%lu", cells[i].col);
            member(depth + 3, 0, "text");
            text(cells[i].text);
            indent(depth + 2);
            putchar('}');
        }
        if (count) indent(depth + 1);
        putchar(']');
        vavezova_free(cells);
    }
    indent(depth);
    putchar('}');
}

/* ---- The exchanges ---- */

static int fail(const char* what)
{
    fprintf(stderr, "c_host: %s\n", what);
    /* The fixed 1 lets callers either return it as the exit status or add it to a count of errors. */
    return 1;
}

static int decode_and_print(const char* path, const char* response)
{
    vavezova_object* tree = NULL;
    char* json;
    /* The path alone selects the decoder: payloads/a.compressed.xml goes to
       vavezova_decode_payload with compressed set to 1, while a.xml goes to
       vavezova_decode_response with 0. */
    int compressed = ends_with(path, ".compressed.xml");
    int status = strstr(path, "payloads/") ? vavezova_decode_payload(response, compressed, &tree)
                                           : vavezova_decode_response(response, compressed, &tree);
    if (status != VAVEZOVA_OK) return fail("a response decoded to nothing");
    json = vavezova_object_json(tree);
    if (!json) return fail("no JSON");
    printf("== %s\n%s\n-- walk\n", path, json);
    walk(tree, 0);
    putchar('\n');
    vavezova_free(json);
    vavezova_object_destroy(tree);
    return 0;
}

int main(int argc, char** argv)
{
    /* Static storage starts zeroed, so the counts begin at 0 and the texts at null. It also stays
       valid when main returns early while requests are still running, which a struct on the stack
       would not. */
    static struct responses responses;
    char url[1024];
    vavezova_manager* echo;
    vavezova_manager* hold;
    vavezova_manager* late;
    vavezova_platform* platform;
    int files = argc - 2, i, errors = 0;
    char* texts[MAX_REQUESTS];

    /* MAX_REQUESTS - 1 keeps one slot for the late request. The 16 bytes kept free in url hold
       "/echo" or "/hold" and the final NUL. */
    if (argc < 3 || files > MAX_REQUESTS - 1 || strlen(argv[1]) > sizeof url - 16)
        return fail("usage: c_host BASE_URL FILE...");
    signal_init(&responses.arrived);
    platform = vavezova_platform_hold(); /* one platform start for all the decoding */
    if (!platform || !vavezova_platform_is_up(platform)) return fail("no XML platform");

    sprintf(url, "%s/echo", argv[1]);
    echo = vavezova_manager_create(url, on_response, &responses);
    sprintf(url, "%s/hold", argv[1]);
    hold = vavezova_manager_create(url, on_response, &responses);
    if (!echo || !hold) return fail("no manager");
    /* Id 1 is used again below, by the second file or, with a single file, by the late request. A
       call that got through here and was answered would therefore upset that slot's count. */
    if (vavezova_manager_send(NULL, 1, "x") != VAVEZOVA_BAD_ARGUMENT
        || vavezova_manager_send(echo, 1, NULL) != VAVEZOVA_BAD_ARGUMENT)
        errors += fail("a null argument was taken");

    /* Requests that never get an answer, interrupted: their callbacks never come. */
    for (i = 0; i < 3; ++i)
        if (vavezova_manager_send(hold, HELD_ID + i, "<held/>") != VAVEZOVA_OK)
            errors += fail("a send failed");
    /* Gives the three requests time to get under way, so that the interrupts meet requests in
       flight. */
    pause_ms(200);
    for (i = 0; i < 3; ++i) vavezova_manager_interrupt(hold, HELD_ID + i);
    vavezova_manager_interrupt(hold, HELD_ID + 99); /* unknown: returns at once */

    /* Each file's text, echoed. */
    for (i = 0; i < files; ++i) {
        /* The file's index serves as request id and slot number, so answers may come in any order.
           The text is kept after the send because the echo is compared with it. */
        texts[i] = read_file(argv[i + 2]);
        if (!texts[i]) return fail("a file cannot be read");
        if (vavezova_manager_send(echo, i, texts[i]) != VAVEZOVA_OK) errors += fail("a send failed");
    }
    /* A manager destroyed with its request in flight: the request still delivers. */
    sprintf(url, "%s/echo", argv[1]);
    late = vavezova_manager_create(url, on_response, &responses);
    if (!late || vavezova_manager_send(late, files, "late") != VAVEZOVA_OK)
        errors += fail("the late send failed");
    vavezova_manager_destroy(late);

    /* One wait for each file and one for the late request, hence <=. A post does not say which id
       it belongs to, so no slot is read until all the waits have succeeded. WAIT_MS applies to
       each wait separately. */
    for (i = 0; i <= files; ++i)
        if (!signal_wait(&responses.arrived, WAIT_MS)) return fail("a response did not come");
    for (i = 0; i < files; ++i) {
        /* The null test stands before strcmp, which must not be given a null pointer. */
        if (responses.calls[i] != 1 || !responses.text[i] || strcmp(responses.text[i], texts[i]) != 0)
            errors += fail("an echo differs from its request");
        else
            errors += decode_and_print(argv[i + 2], responses.text[i]);
        free(responses.text[i]);
        free(texts[i]);
    }
    if (responses.calls[files] != 1 || !responses.text[files] || strcmp(responses.text[files], "late") != 0)
        errors += fail("the destroyed manager's request did not deliver");
    free(responses.text[files]);

    vavezova_manager_destroy(echo);
    vavezova_manager_destroy(hold);
    /* Leaves time for an interrupted request's callback to turn up before the count is read;
       without the pause a late one could go unnoticed. */
    pause_ms(300);
    if (responses.held_calls != 0) errors += fail("an interrupted request was delivered");
    vavezova_platform_release(platform);
    return errors ? 1 : 0;
}
