// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_browser.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

void open_browser(const std::string &url) {
  std::string command = "rundll32 url.dll,FileProtocolHandler " + url;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

extern char **environ;

namespace {

#ifdef __APPLE__
constexpr const char *kOpener = "open";
#else
constexpr const char *kOpener = "xdg-open";
#endif

} // namespace

void open_browser(const std::string &url) {
  // Never waited for: ignoring SIGCHLD lets the kernel reap the child, so no
  // zombie is left behind. The child gets default handling back, since
  // ignored signals would otherwise pass through exec to it.
  signal(SIGCHLD, SIG_IGN);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  // Its own session, so the browser outlives a closed terminal.
  flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attributes, flags);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  // Connections accepted a moment ago may not be close-on-exec yet.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  char *argv[] = {const_cast<char *>(kOpener), const_cast<char *>(url.c_str()),
                  nullptr};
  pid_t child;
  posix_spawnp(&child, kOpener, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}
#endif
