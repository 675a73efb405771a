// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected into the launcher under test by LD_PRELOAD. Each is on
// while a file of its name exists in the folder named by CF_FAULT_DIR:
//   no-threads    starting a thread fails with EAGAIN
//   accept-errno  accepting fails with the error number written in the file
//   big-alloc     allocations of more than 256 KB fail
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" void *__libc_malloc(size_t size);

namespace {

constexpr size_t kBigAllocation = 256 * 1024;

bool fault_on(const char *name, int *number = nullptr) {
  const char *dir = getenv("CF_FAULT_DIR");
  if (!dir)
    return false;
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE *file = fopen(path, "r");
  if (!file)
    return false;
  if (number && fscanf(file, "%d", number) != 1)
    *number = EIO;
  fclose(file);
  return true;
}

template <typename Function> Function next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void *malloc(size_t size) {
  if (size > kBigAllocation && fault_on("big-alloc")) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                   void *(*start)(void *), void *arg) {
  using Create =
      int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  static const Create real = next<Create>("pthread_create");
  if (fault_on("no-threads"))
    return EAGAIN;
  return real(thread, attr, start, arg);
}

int accept(int fd, sockaddr *address, socklen_t *length) {
  using Accept = int (*)(int, sockaddr *, socklen_t *);
  static const Accept real = next<Accept>("accept");
  int number = 0;
  if (fault_on("accept-errno", &number)) {
    errno = number;
    return -1;
  }
  return real(fd, address, length);
}

int accept4(int fd, sockaddr *address, socklen_t *length, int flags) {
  using Accept4 = int (*)(int, sockaddr *, socklen_t *, int);
  static const Accept4 real = next<Accept4>("accept4");
  int number = 0;
  if (fault_on("accept-errno", &number)) {
    errno = number;
    return -1;
  }
  return real(fd, address, length, flags);
}
}
