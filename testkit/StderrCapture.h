#pragma once

#include <functional>
#include <string>

// Runs run with file descriptor 2 sent to a temporary file, and returns what reached it:
// C stdio and direct writes alike. Standard error is flushed before and after, and given
// back also when run throws. Sanitizer reports go to the real standard error throughout.
// One capture at a time: not for use from several threads at once.
std::string captureStderr(const std::function<void()>& run);
