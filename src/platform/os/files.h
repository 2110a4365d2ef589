// Writing to files the way the game's own files need it: every byte or a reason.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace vorlimba {

// How bytes reach a file: the system's write(2), or a test's stand-in for a disk that fails.
using WriteFunction = ssize_t (*)(int fd, const void* bytes, size_t count);

// A count of bytes as the system's write() takes it: a size_t, or on Windows an unsigned int,
// so at most 1 GiB there (a caller that writes more goes on with the rest).
#ifdef _WIN32
inline unsigned WriteCount(size_t count) {
  constexpr size_t kMost = size_t{1} << 30;
  return static_cast<unsigned>(count < kMost ? count : kMost);
}
// Files are written as they are: lines end with LF on every system.
constexpr int kOpenBinary = O_BINARY;
constexpr int kCloseOnExec = 0;  // no exec() to keep a file from
#else
inline size_t WriteCount(size_t count) {
  return count;
}
constexpr int kOpenBinary = 0;
constexpr int kCloseOnExec = O_CLOEXEC;
#endif

// Writes all of `bytes` to `fd`, going on after a write cut short or interrupted by a signal.
// 0 when every byte went out; else the reason, as an errno value: the write's own, or EIO for
// a write that took nothing, which would never take the rest.
int WriteAll(int fd, std::string_view bytes, WriteFunction write = nullptr);

// A program started with standard input, output or error closed would give that descriptor to
// the first file it opens, and what it prints there would go into that file (an error line
// into a trace or a recording). Each closed one is held by /dev/null, opened the other way
// round, so that reading or writing it still fails as on a closed one. Called first in main.
void HoldClosedStandardDescriptors();

}  // namespace vorlimba
