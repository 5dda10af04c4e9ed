/*
 * Captures by swapping the descriptor beneath stdio, not the stream, which is why direct writes
 * are caught too. captureStderr holds a Redirection while the callback runs, then takeSinkText
 * reads the temporary file and empties it for the next capture. The file and the copy of the real
 * descriptor are shared by all captures, so captures must not overlap or nest.
 */
#include "testkit/StderrCapture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define VAVEZOVA_TESTKIT_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test stands in a nested #if because a preprocessor without __has_feature could not parse the
// call, even behind a defined() check on the same line.
#    define VAVEZOVA_TESTKIT_SANITIZED 1
#  endif
#endif
#ifdef VAVEZOVA_TESTKIT_SANITIZED
#  include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The process-wide state of the capture: a copy of the real standard error and one
// temporary file, reused (emptied) by every capture, both open until the process ends.
struct CaptureFiles {
    int realStderr = -1;
    std::FILE* sink = nullptr;

    CaptureFiles()
    {
        // Must be copied before the first redirection, while descriptor 2 still leads to the real
        // standard error.
        realStderr = ::dup(2);
        sink = std::tmpfile();
        if (realStderr < 0 || !sink) throw std::runtime_error("standard-error capture: no file");
#ifdef VAVEZOVA_TESTKIT_SANITIZED
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(realStderr)));
#endif
    }
};

CaptureFiles& files()
{
    // Made at the first capture. If the constructor throws, the next call tries again.
    static CaptureFiles instance;
    return instance;
}

// Points fd 2 at the sink while it lives.
class Redirection {
public:
    explicit Redirection(const CaptureFiles& f) : mFiles(f)
    {
        // Sends text buffered before the capture to the real standard error, so that it does not
        // show up in the result.
        std::fflush(stderr);
        ::dup2(::fileno(mFiles.sink), 2);
    }
    ~Redirection()
    {
        // Flushed while descriptor 2 is still the sink; after the switch back, buffered text of
        // the run would miss the capture.
        std::fflush(stderr);
        ::dup2(mFiles.realStderr, 2);
    }
    Redirection(const Redirection&) = delete;
    Redirection& operator=(const Redirection&) = delete;

private:
    const CaptureFiles& mFiles;
};

std::string takeSinkText(const CaptureFiles& f)
{
    const int fd = ::fileno(f.sink);
    // dup2 makes both descriptors share one file offset, so writes through descriptor 2 move it
    // here too. As each capture starts at 0, the offset is the length: 12 bytes written leave it
    // at 12.
    const off_t size = ::lseek(fd, 0, SEEK_CUR);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (::lseek(fd, 0, SEEK_SET) != 0) throw std::runtime_error("standard-error capture: cannot rewind");
    for (size_t done = 0; done < text.size();) {
        // read may give fewer bytes than asked for, so the loop goes on from where it stopped.
        const auto got = ::read(fd, &text[done], static_cast<unsigned>(text.size() - done));
        if (got <= 0) throw std::runtime_error("standard-error capture: short read");
        done += static_cast<size_t>(got);
    }
    // Truncating does not move the offset. Without the seek, the next capture would begin after a
    // gap of zero bytes and count the old length as its own.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw std::runtime_error("standard-error capture: cannot empty the file");
    return text;
}

}  // namespace

std::string captureStderr(const std::function<void()>& run)
{
    CaptureFiles& f = files();
    {
        Redirection redirection(f);
        try {
            run();
        } catch (...) {
            // The text is dropped, but taking it empties the file, so that the next capture does
            // not begin with this run's output.
            takeSinkText(f);
            throw;
        }
    }
    // Read only after the block above has ended, since the Redirection's destructor flushes the
    // last buffered text into the file.
    return takeSinkText(f);
}
