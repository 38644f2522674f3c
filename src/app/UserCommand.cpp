/*
 * Manages the web users: adding, listing, removing, changing rights and passwords, with a password
 * read from a file or typed twice unseen. SaisieCachee turns echo off for the typing and, through
 * gModeAvant and gTerminal, lets a SIGINT handler put the terminal back before the process dies.
 * Each command creates the users' table if needed and checks the name and existence before asking
 * for a password. It turns every web::Issue other than Fait into a UsageError through refuser, and
 * prints one confirmation line only on success.
 */
#include "app/UserCommand.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <ostream>

#include "app/Console.h"
#include "app/Workspace.h"
#include "web/Utilisateurs.h"

namespace quarvo::app {

using namespace host;

namespace {

// The terminal's mode while a password is typed unseen, put back if the user interrupts.
termios gModeAvant{};
// -1 means no terminal mode is saved; the destructor then restores nothing.
int gTerminal = -1;

// Restores the saved mode, then puts back the default action and raises the signal again, so the
// process ends as interrupted while the terminal's echo is back.
extern "C" void restaurerPuisInterrompre(int signal) {
  tcsetattr(gTerminal, TCSANOW, &gModeAvant);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Echo off (the line end still shown) from construction to destruction.
class SaisieCachee {
 public:
  explicit SaisieCachee(int fd) : fd_(fd) {
    // A descriptor whose mode cannot be read is left alone, and gTerminal stays -1 so the
    // destructor does nothing.
    if (tcgetattr(fd_, &gModeAvant) != 0) return;
    gTerminal = fd_;
    termios cache = gModeAvant;
    // ECHO off hides the typed characters, while ECHONL still shows the line end, so the next
    // prompt starts on its own line.
    cache.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    cache.c_lflag |= ECHONL;
    // The handler is installed before the mode changes, so an interrupt at any point after the
    // change restores it. The previous handler is kept for the destructor.
    avant_ = std::signal(SIGINT, restaurerPuisInterrompre);
    // TCSAFLUSH drops input typed but not yet read. This is why the object is built before the
    // first prompt appears.
    tcsetattr(fd_, TCSAFLUSH, &cache);
  }
  ~SaisieCachee() {
    // Nothing to undo when construction gave up; resetting gTerminal afterwards marks no saved
    // mode.
    if (gTerminal < 0) return;
    tcsetattr(fd_, TCSANOW, &gModeAvant);
    std::signal(SIGINT, avant_);
    gTerminal = -1;
  }
  SaisieCachee(const SaisieCachee&) = delete;
  SaisieCachee& operator=(const SaisieCachee&) = delete;

 private:
  int fd_;
  void (*avant_)(int) = SIG_DFL;
};

// One line typed at the terminal; nullopt at the end of the input.
std::optional<std::string> lireLigne(std::ostream& err, const std::string& invite) {
  // The prompt goes to `err`, keeping `out` for the command's result.
  err << invite << std::flush;
  std::string ligne;
  char c;
  for (;;) {
    // Reads one byte at a time straight from the descriptor, so nothing past the line end is
    // consumed. A read interrupted by a signal is retried.
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // At end of input a partial line is still returned: "abc" then Ctrl-D gives "abc". Nothing
    // typed gives nullopt.
    if (n <= 0) return ligne.empty() ? std::nullopt : std::optional(ligne);
    if (c == '\n') break;
    ligne += c;
  }
  // A trailing carriage return is removed, so a "\r\n" line end compares equal to "\n".
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  return ligne;
}

std::string motDePasseSaisi(const std::string& nom, std::ostream& err) {
  // Without a terminal the refusal comes before any prompt or mode change.
  if (isatty(STDIN_FILENO) == 0) {
    throw UsageError("no terminal to type the password of " + nom +
                     " at: give it with --password-file FILE");
  }
  // Echo off before the first prompt, for both lines: what is typed once a prompt is shown is
  // never thrown away by a change of mode.
  SaisieCachee cachee(STDIN_FILENO);
  auto premier = lireLigne(err, "Password for user " + nom + " (not shown)\n> ");
  if (!premier) throw UsageError("no password typed: nothing changed");
  if (premier->empty()) throw UsageError(web::explication(web::Issue::MotDePasseVide));
  auto second = lireLigne(err, "The same password again\n> ");
  // An input ended before the second line counts as a mismatch.
  if (!second || *second != *premier) {
    throw UsageError("the two passwords typed differ: nothing changed");
  }
  return *premier;
}

std::string motDePasse(const UserOptions& o, std::ostream& err) {
  return o.passwordFile ? readPasswordFile(*o.passwordFile) : motDePasseSaisi(o.name, err);
}

// A database made before the users had a table gets it: every statement of the schema leaves
// what is there as it is.
void tableDesUtilisateurs(Session& session) {
  if (session.store("QUARVO_UTILISATEURS") == nullptr) {
    host::installerSchema(session.db(), dataDir());
  }
}

// Fait returns quietly; each other issue throws a UsageError naming the user or the --rights text.
void refuser(web::Issue issue, const UserOptions& o) {
  switch (issue) {
    case web::Issue::Fait:
      return;
    case web::Issue::Existe:
      throw UsageError("user '" + o.name + "' already exists: nothing changed");
    case web::Issue::Inconnu:
      throw UsageError("unknown user '" + o.name + "' (see quarvo user list)");
    case web::Issue::NomInvalide:
      throw UsageError("'" + o.name + "' is no user name: " + web::explication(issue));
    case web::Issue::DroitsInvalides:
      throw UsageError("--rights '" + o.rights.value_or("") + "': " + web::explication(issue));
    case web::Issue::MotDePasseVide:
      throw UsageError(web::explication(issue));
  }
}

// An empty rights text reads "no rights"; "VC" reads "rights VC".
std::string enMots(const std::string& droits) {
  return droits.empty() ? "no rights" : "rights " + droits;
}

}  // namespace

// Only the first line counts. Binary mode keeps a '\r', which is then removed, so a file written
// with "\r\n" gives the same password.
std::string readPasswordFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError("cannot read the password file " + file);
  std::string ligne;
  std::getline(in, ligne);
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  if (ligne.empty()) {
    throw UsageError("the first line of " + file +
                     " is empty: " + web::explication(web::Issue::MotDePasseVide));
  }
  return ligne;
}

// Order matters: name and rights are checked first, then the table is created and existence
// checked, and only then is a password asked for.
int runUserAdd(Session& session, const UserOptions& o, std::ostream& out, std::ostream& err) {
  // Refusals that need no password come before it is asked for.
  if (!web::nomValide(o.name)) refuser(web::Issue::NomInvalide, o);
  if (o.rights && !web::droitsNormalises(*o.rights)) refuser(web::Issue::DroitsInvalides, o);
  tableDesUtilisateurs(session);
  if (web::existe(o.name)) refuser(web::Issue::Existe, o);
  // motDePasse runs only here, after every check that needs no password. A refused add still
  // throws through refuser.
  refuser(web::ajouterUtilisateur(o.name, motDePasse(o, err), o.rights), o);
  // The rights printed are read back from storage, not taken from --rights.
  out << "user " << o.name << " added with " << enMots(web::droits(o.name)) << "\n";
  return 0;
}

int runUserList(Session&, std::ostream& out) {
  std::vector<TextRow> rows;
  // One row per user: name, then rights.
  for (const web::Utilisateur& u : web::utilisateurs()) rows.push_back({u.nom, u.droits});
  if (rows.empty()) {
    out << "no user may sign in yet (quarvo user add NAME)\n";
    return 0;
  }
  printTable(out, {"User", "Rights"}, rows);
  return 0;
}

int runUserRemove(Session&, const std::string& name, std::ostream& out) {
  // Only the name is set, the one field refuser's messages for a removal can use.
  refuser(web::supprimerUtilisateur(name), UserOptions{name, {}, {}});
  out << "user " << name << " removed\n";
  return 0;
}

int runUserRights(Session& session, const UserOptions& o, std::ostream& out) {
  tableDesUtilisateurs(session);
  if (!web::existe(o.name)) refuser(web::Issue::Inconnu, o);
  // Without --rights the empty text is passed, which clears the user's rights.
  refuser(web::changerDroits(o.name, o.rights.value_or("")), o);
  out << "user " << o.name << " now has " << enMots(web::droits(o.name)) << "\n";
  return 0;
}

int runUserPassword(Session& session, const UserOptions& o, std::ostream& out, std::ostream& err) {
  tableDesUtilisateurs(session);
  if (!web::existe(o.name)) refuser(web::Issue::Inconnu, o);
  // Existence is checked first, so an unknown user is refused before the password is asked.
  refuser(web::changerMotDePasse(o.name, motDePasse(o, err)), o);
  out << "password of user " << o.name << " changed\n";
  return 0;
}

}  // namespace quarvo::app
