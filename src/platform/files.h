// Writing to files the way the game's own files need it: every byte or a reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace vorlimba {

// How bytes reach a file: the system's write(2), or a test's stand-in for a disk that fails.
using WriteFunction = ssize_t (*)(int fd, const void* bytes, size_t count);

// Writes all of `bytes` to `fd`, going on after a write cut short or interrupted by a signal.
// 0 when every byte went out; else the reason, as an errno value: the write's own, or EIO for
// a write that took nothing, which would never take the rest.
int WriteAll(int fd, std::string_view bytes, WriteFunction write = nullptr);

}  // namespace vorlimba
