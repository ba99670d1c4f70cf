/*
 * Redirects a child process's standard streams, waits for it to end and reads back what it wrote.
 * run_process points descriptors 1 and 2 at two fresh files under /tmp and descriptor 0 at
 * /dev/null, and slurp loads both files into strings once the child has been waited for. The files
 * are removed before the return, so the ProcessResult alone carries the output.
 */
#pragma once
// Runs a program with arguments and collects its exit code, standard output
// and standard error (through temporary files, so large outputs cannot block).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kelv_test {

struct ProcessResult {
  int code = -1;  // exit code; -1 when it did not exit normally
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ProcessResult run_process(const std::string& exe, const std::vector<std::string>& args,
                                 const std::filesystem::path& cwd = {}) {
  char out_tmpl[] = "/tmp/kelv-out-XXXXXX";
  char err_tmpl[] = "/tmp/kelv-err-XXXXXX";
  const int out_fd = mkstemp(out_tmpl), err_fd = mkstemp(err_tmpl);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> argv;
  // posix_spawn wants writable char pointers, so argv points into local strings. All of them exist
  // before their addresses are taken, because adding to copies later could move them.
  std::string exe_copy = exe;
  argv.push_back(exe_copy.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProcessResult r;
  pid_t pid;
  // When the spawn fails, code keeps its -1.
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  close(out_fd);
  close(err_fd);
  r.out = slurp(out_tmpl);
  r.err = slurp(err_tmpl);
  std::filesystem::remove(out_tmpl);
  std::filesystem::remove(err_tmpl);
  return r;
}

}  // namespace kelv_test
