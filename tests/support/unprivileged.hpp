#pragma once
// Runs a step as a user whom folder permissions bind. A folder made
// read-only with chmod stops every user but root, and tests may run as root:
// the step then runs in a child process that has become "nobody" (uid and
// gid 65534, no supplementary groups). Folders the step walks through must be
// searchable by others (TempDir makes its folder 0700: chmod it to 0755).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kelv_test {

// The step's result (0..255), or -1 when the child could not drop its
// privileges or did not exit normally.
inline int run_unprivileged(const std::function<int()>& step) {
  if (::geteuid() != 0) return step() & 0xff;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(step() & 0xff);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace kelv_test
