// The quarvo program at a terminal, as a person works it: a child process on a pseudo-terminal,
// to which a test types one line at a time, waiting for the program's prompt before the next.
// A window held open this way stays open while other programs run beside it, for as long as the
// test wants: the test decides the order of what happens, not the scheduler.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quarvo::test {

class Terminal {
 public:
  // Starts `quarvo --db DB ARGS...` on a new terminal (no echo of what is typed) and waits for
  // its first prompt, or its end.
  Terminal(const std::filesystem::path& db, const std::vector<std::string>& args);
  // Kills the program if it still runs.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Types `line` and Enter, then waits for the next prompt or the end: what the program printed
  // meanwhile.
  std::string taper(const std::string& line);
  // Ends the input as Ctrl-D at the start of a line does, then waits for the program's end:
  // what it printed meanwhile.
  std::string finDeSaisie();
  // Waits for the program's end: its exit code, or 128 + the signal that ended it.
  int fin();
  // Everything the program printed so far.
  const std::string& ecran() const { return tout_; }
  bool enCours() const { return pid_ > 0; }

 private:
  // Reads until the output ends with the prompt, or the program ends: what was read.
  std::string jusquInvite();

  pid_t pid_ = -1;
  int maitre_ = -1;
  int code_ = -1;
  std::string tout_;
  std::chrono::seconds delai_;
};

}  // namespace quarvo::test
