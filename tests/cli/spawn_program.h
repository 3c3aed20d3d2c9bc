// Starting a program as a user's shell would, with its standard streams where a test wants them:
// shared by the tests of orlenna-bpm and of the decoding layer.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace orlenna::testcli {

struct Program {
  std::vector<std::string> argv;         // the program (found on PATH) and its arguments
  std::vector<std::string> environment;  // "NAME=value", added to this process's own
  std::string in;                        // a file for standard input; empty: this process's own
  std::string out;                       // a file for standard output
  bool closeOut = false;                 // standard output closed instead
  std::string err;                       // a file for standard error
};

// The process started, or -1.
inline pid_t spawnProgram(Program program) {
  std::vector<char*> argv;
  for (std::string& a : program.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = program.environment;
  for (char** v = environ; *v != nullptr; ++v) variables.emplace_back(*v);
  std::vector<char*> env;
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!program.in.empty()) posix_spawn_file_actions_addopen(&actions, 0, program.in.c_str(), O_RDONLY, 0);
  if (program.closeOut) posix_spawn_file_actions_addclose(&actions, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, program.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, program.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace orlenna::testcli
