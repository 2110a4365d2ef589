/*
 * Writes whole buffers to a descriptor, and fills standard descriptors found closed.
 */
#include "platform/os/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorlimba {

namespace {

ssize_t SystemWrite(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, WriteCount(count));
}

}  // namespace

int WriteAll(int fd, std::string_view bytes, WriteFunction write) {
  if (write == nullptr) write = SystemWrite;
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    // The interrupted call wrote nothing, so the same bytes are tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

void HoldClosedStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, so going up from 0 it normally lands on fd itself
    // and needs no move.
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
#endif
}

}  // namespace vorlimba
