#include "platform/os/StandardDescriptors.h"

#if defined(_WIN32)
unsigned OpenStandardDescriptors() { return 0; }
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

unsigned OpenStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1u << fd;
    // The lowest free number: this one, as those below are open.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
  return closed;
}
#endif
