#pragma once

#include <optional>
#include <string>

// Posts request to url through a manager of its own and waits up to a minute for the
// response: the body, or nullopt when none came or it was null.
std::optional<std::string> postAndWait(const std::string& url, const std::string& request);
