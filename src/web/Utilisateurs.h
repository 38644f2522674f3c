// The users who may sign in to the web server: their passwords and their rights on the module.
//
// Who owns what: a user's password hash is ours ("QUARVO_UTILISATEURS", one row per user, the
// name as key); the user's rights stay where the suite keeps them, the "SYSDROIT" row of the
// user for the project application "DOVERUVA" (the application whose rights the module's
// interface reads), and the user is known to the suite by a "SYSUTIL" row of that name. The
// functions here keep the three in step: adding a user adds the missing "SYSUTIL" row (and the
// application's "SYSAPPLI" row on a database that has none), removing one removes its hash, its
// rights on the application and, when it holds no rights elsewhere, its "SYSUTIL" row.
//
// Every function works on the database of the current session. REQUIRES: a host::Session is
// current on this thread (Session::Scope). Each change is one transaction: it happens whole or
// not at all. A refusal (a name already taken, an empty password, a letter that is no right) is
// an outcome, `Issue`; a fault of the database or of the hashing throws host::UException.
//
// A database made before the users had a table of their own has no users: the reads answer as
// for a database without users, the writes need the table (the schema adds it).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvo::web {

enum class Issue {
  Fait,
  NomInvalide,  // empty, or holding a control character
  MotDePasseVide,
  DroitsInvalides,  // a letter that is none of V C M S A I
  Existe,           // adding a name that already signs in
  Inconnu,          // changing or removing a name that does not
};

// A sentence saying why, in the words of the command line ("the user name is empty or ...").
const char* explication(Issue issue);

struct Utilisateur {
  std::string nom;
  std::string droits;  // the "SYSDROIT" letters; empty when the user holds no row
};

// A user name is not empty and holds no control character (tab, line end, U+0080 to U+009F...).
bool nomValide(const std::string& nom);

// The rights text as the suite keeps it: the letters of `texte` in upper case, each once, in
// the order given; nullopt when one is none of V (view), C (create), M (modify), S (delete),
// A (cancel), I (print). An empty text is no right at all.
std::optional<std::string> droitsNormalises(const std::string& texte);

// Adds `nom` with `motDePasse`. With `droits`, they become the user's rights on the
// application; without, a rights row already there is kept (the suite knew the user before it
// could sign in) and a user without one gets "V", seeing and nothing more.
Issue ajouterUtilisateur(const std::string& nom, const std::string& motDePasse,
                         const std::optional<std::string>& droits = std::nullopt);
// Replaces the user's rights on the application (see droitsNormalises).
Issue changerDroits(const std::string& nom, const std::string& droits);
Issue changerMotDePasse(const std::string& nom, const std::string& motDePasse);
Issue supprimerUtilisateur(const std::string& nom);

// The users who may sign in, by name, with their rights.
std::vector<Utilisateur> utilisateurs();
bool existe(const std::string& nom);
// True when `nom` signs in with `motDePasse`. It takes the same time whether the user exists or
// not (an unknown name is checked against a hash of no one's password), so that the time of a
// refusal does not tell which names exist.
bool verifier(const std::string& nom, const std::string& motDePasse);
// The user's rights on the application; empty when the user holds none.
std::string droits(const std::string& nom);

// A password of 16 characters drawn from the operating system's random source, from an
// alphabet without the characters a reader confuses (0/O, 1/l/I).
std::string motDePasseAleatoire();

}  // namespace quarvo::web
