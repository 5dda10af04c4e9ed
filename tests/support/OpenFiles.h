#pragma once

// Thousands of requests in flight need thousands of descriptors: 3 for each request on the
// client's side here, and 1 for each connection on a loopback server's.
namespace test_support {

// Raises this process's soft limit of open files as far as its hard limit allows. Returns
// the soft limit then in force.
long raiseOpenFileLimit();

// The descriptors this process holds now; -1 when that cannot be read.
long countOpenFiles();

}  // namespace test_support
