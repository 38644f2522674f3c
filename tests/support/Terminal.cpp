/*
 * Runs quarvo on a pseudo-terminal made by forkpty and drives it one line at a time. The
 * constructor builds the arguments and environment, forks, and reads up to the first prompt; taper
 * writes a line and reads up to the next prompt; finDeSaisie and fin keep reading until the child
 * ends. jusquInvite is the only reader: it appends all output to tout_, returns at a prompt, and
 * when the terminal closes it reaps the child, storing code_ and setting pid_ to -1, which every
 * other method checks.
 */
#include "support/Terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/Programme.h"

extern char** environ;

namespace quarvo::test {

Terminal::Terminal(const std::filesystem::path& db, const std::vector<std::string>& args)
    : delai_(60 * kReduction) {
  std::vector<std::string> mots{QUARVO_BINARY, "--db", db.string()};
  mots.insert(mots.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& m : mots) argv.push_back(m.data());
  argv.push_back(nullptr);
  // Everything the child needs is made before the fork: after it, the child only executes.
  std::vector<std::string> env;
  bool donnees = false;
  for (char** e = environ; *e != nullptr; ++e) {
    env.emplace_back(*e);
    // rfind at position 0 is a prefix test, so a caller's QUARVO_DATA_DIR is kept and the default
    // below is added only when none is set.
    donnees = donnees || env.back().rfind("QUARVO_DATA_DIR=", 0) == 0;
  }
  if (!donnees) env.push_back(std::string("QUARVO_DATA_DIR=") + QUARVO_SOURCE_DIR + "/db");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A line at a time, as a person types, but no echo and no carriage returns: the test reads
  // exactly what the program printed.
  termios mode{};
  cfmakeraw(&mode);
  // cfmakeraw turns off echo, output processing and canonical input; canonical input and CR-to-NL
  // are turned back on so lines arrive whole and Ctrl-D at a line start ends the input.
  mode.c_lflag |= ICANON;
  mode.c_iflag |= ICRNL;
  mode.c_cc[VEOF] = 4;  // Ctrl-D
  mode.c_cc[VMIN] = 1;
  // 40 rows by 200 columns.
  winsize taille{40, 200, 0, 0};
  pid_ = forkpty(&maitre_, nullptr, &mode, &taille);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    execve(argv[0], argv.data(), envp.data());
    // _exit leaves the parent's exit handlers and buffered streams untouched when execve fails;
    // the parent sees code 127.
    _exit(127);
  }
  jusquInvite();
}

Terminal::~Terminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    attendre(pid_);
  }
  if (maitre_ >= 0) close(maitre_);
}

std::string Terminal::jusquInvite() {
  std::string lu;
  auto limite = std::chrono::steady_clock::now() + delai_;
  char tampon[4096];
  while (pid_ > 0) {
    auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    if (reste.count() <= 0) {
      throw std::runtime_error("no prompt after " + std::to_string(delai_.count()) +
                               " s; the program printed:\n" + tout_);
    }
    pollfd p{maitre_, POLLIN, 0};
    // The timeout is what remains of the deadline; a timeout loops back to the check above, which
    // throws.
    int n = poll(&p, 1, static_cast<int>(reste.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    ssize_t r = read(maitre_, tampon, sizeof tampon);
    if (r > 0) {
      lu.append(tampon, static_cast<size_t>(r));
      tout_.append(tampon, static_cast<size_t>(r));
      // The prompt follows a state or a message, each ending its line.
      if (lu.size() >= 2 && lu.compare(lu.size() - 2, 2, "> ") == 0 &&
          (lu.size() == 2 || lu[lu.size() - 3] == '\n')) {
        return lu;
      }
      continue;
    }
    // The terminal is closed: the program has ended.
    code_ = attendre(pid_);
    pid_ = -1;
  }
  return lu;
}

std::string Terminal::taper(const std::string& line) {
  if (pid_ <= 0) throw std::runtime_error("the program has ended; it printed:\n" + tout_);
  std::string texte = line + "\n";
  if (write(maitre_, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size())) {
    throw std::runtime_error("cannot type at the terminal");
  }
  return jusquInvite();
}

std::string Terminal::finDeSaisie() {
  if (pid_ <= 0) return {};
  char eof = 4;
  if (write(maitre_, &eof, 1) != 1) throw std::runtime_error("cannot type at the terminal");
  std::string lu;
  while (pid_ > 0) lu += jusquInvite();
  return lu;
}

int Terminal::fin() {
  while (pid_ > 0) jusquInvite();
  return code_;
}

}  // namespace quarvo::test
