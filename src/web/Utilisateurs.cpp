/*
 * Keeps the sign-in users in three tables that must agree: a hash table of its own keyed by name,
 * the suite's users ("SYSUTIL") and the suite's rights ("SYSDROIT") on one application
 * ("SYSAPPLI"). Each public change checks its input first, hashes any password with libsodium's
 * argon2id before opening a Transaction on the current session's database, then finds the user's
 * row, writes it and the matching suite rows through the helpers, and commits last. A refusal
 * found inside the transaction returns an Issue before the commit. The readers work without a
 * transaction and answer as for no users when the hash table is missing.
 */
#include "web/Utilisateurs.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "host/UException.h"
#include "host/field/Field.h"
#include "host/session/Session.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "host/value/Identifiant.h"

namespace quarvo::web {

using namespace host;

namespace {

// Every Table here is opened with this base and the same last argument, so all of them reach the
// same database.
constexpr const char* kBase = "VOVOVA";
constexpr const char* kUtilisateurs = "QUARVO_UTILISATEURS";
// The project application: the module's interface reads its users' rights there.
constexpr const char* kApplication = "DOVERUVA";
constexpr const char* kDesignationApplication = "Gestion d'affaires";
// The accepted rights letters; droitsNormalises looks each upper-cased character up in this
// string.
constexpr const char* kLettres = "VCMSAI";
// Given by ajouterUtilisateur only when no rights were passed and the user holds no rights row
// yet.
constexpr const char* kDroitsParDefaut = "V";

// The hash of a password nobody knows, made with the same costs as every user's: an unknown
// name is checked against it, so that its refusal takes the time a wrong password takes.
constexpr const char* kHashDePersonne =
    "$argon2id$v=19$m=65536,t=2,p=1$2y74HE4IzH+CHplDmCtYFg$"
    "jFIy6HnoUlpjSybaK16tP3fSRxtFFpnlgGZm22rdMVo";

// Called before each libsodium use; when sodium_init failed, `pret` stays false and every later
// call throws again.
void initialiserSodium() {
  // A function's static is made once, whatever the threads calling.
  static const bool pret = sodium_init() >= 0;
  if (!pret) throw UException("the password library could not start (libsodium)");
}

// crypto_pwhash_str writes a NUL-terminated string that holds its own salt and costs; returning
// data() copies it up to that NUL.
std::string hacher(const std::string& motDePasse) {
  initialiserSodium();
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str(hash.data(), motDePasse.data(), motDePasse.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    // A nonzero return from crypto_pwhash_str makes no hash at all, so nothing is stored.
    throw UException("the password could not be hashed (not enough memory)");
  }
  return hash.data();
}

// The verify call reads the costs and salt from the stored string, so a hash made with other costs
// still verifies; 0 is a match.
bool correspond(const std::string& hash, const std::string& motDePasse) {
  initialiserSodium();
  return crypto_pwhash_str_verify(hash.c_str(), motDePasse.data(), motDePasse.size()) == 0;
}

Session& session() {
  return Session::current();
}

// A null store is read as a database without the hash table: the readers then behave as if no user
// existed.
bool tableExiste() {
  return session().store(kUtilisateurs) != nullptr;
}

// The hash row of `nom` made current in `t`; false when there is none.
bool trouver(Table& t, const std::string& nom) {
  // A zero result means a row with this name was found and is now current in `t`.
  return t.chercher(3, "IDENT", '=', Valeur::chaine(nom)) == 0;
}

// Inserts the row prepared by `remplir` under the next free identifier of the table (the
// highest one plus one): the suite's tables number their rows that way.
template <typename Remplir>
void insererNumerote(Table& t, Remplir remplir) {
  // Up to ten tries: if an insert is refused, the highest identifier is read again and the next
  // number tried. With the highest at 41, toEntier gives 41 and the row is written under
  // identifiant(42); an empty table starts at identifiant(1).
  for (int essai = 0; essai < 10; ++essai) {
    // Clears criteria an earlier search on the same table left (trouverDroits leaves two), so the
    // read is not limited to that user's rows.
    t.effacerCriteres();
    int64_t dernier = t.lire(4) == 0 ? toEntier(t.valeur("IDENT")) : 0;
    // Prepared after the read, so the new row starts empty before IDENT and `remplir`'s columns go
    // in.
    t.preparer();
    t.ecrire("IDENT", Valeur::chaine(identifiant(dernier + 1)));
    remplir(t);
    if (t.inserer() == 0) return;
  }
  throw UException("no free identifier for a row of " + t.name());
}

// The application's identifier; with `creer`, a database without the application gets it.
std::string application(bool creer) {
  Table t(nullptr, kBase, "SYSAPPLI", "UTILISATEURS");
  if (t.chercher(3, "CODE", '=', Valeur::chaine(kApplication)) == 0) {
    return t.valeur("IDENT").toChaine();
  }
  // Empty means "no application": trouverDroits then reports no rights without reading.
  if (!creer) return "";
  insererNumerote(t, [](Table& row) {
    row.ecrire("CODE", Valeur::chaine(kApplication));
    row.ecrire("DESIG", Valeur::chaine(kDesignationApplication));
  });
  // After a successful insert the new row is current, so its IDENT can be read back.
  return t.valeur("IDENT").toChaine();
}

// The rights row of `nom` on the application made current in `t`; false when there is none.
bool trouverDroits(Table& t, const std::string& applicationIdent, const std::string& nom) {
  // Without an application row no rights row can name it, so the table is not read.
  if (applicationIdent.empty()) return false;
  t.effacerCriteres();
  t.ajouterCritere("SYSAPPLI_IDENT", '=', Valeur::chaine(applicationIdent));
  t.ajouterCritere("UTILISATEUR", '=', Valeur::chaine(nom));
  return t.lire(3) == 0;
}

// Updates the user's rights row when there is one, otherwise inserts one; the application row is
// created first when the database has none.
void ecrireDroits(const std::string& nom, const std::string& lettres) {
  std::string appli = application(true);
  Table t(nullptr, kBase, "SYSDROIT", "UTILISATEURS");
  if (trouverDroits(t, appli, nom)) {
    t.ecrire("DROITS", Valeur::chaine(lettres));
    if (t.modifier() != 0) throw UException("the rights of " + nom + " could not be written");
    return;
  }
  insererNumerote(t, [&](Table& row) {
    row.ecrire("SYSAPPLI_IDENT", Valeur::chaine(appli));
    row.ecrire("UTILISATEUR", Valeur::chaine(nom));
    row.ecrire("DROITS", Valeur::chaine(lettres));
  });
}

void connaitreDansLaSuite(const std::string& nom) {
  Table t(nullptr, kBase, "SYSUTIL", "UTILISATEURS");
  // An existing suite user is left as it is; its NOM is not rewritten.
  if (t.chercher(3, "CODE", '=', Valeur::chaine(nom)) == 0) return;
  insererNumerote(t, [&](Table& row) {
    row.ecrire("CODE", Valeur::chaine(nom));
    row.ecrire("NOM", Valeur::chaine(nom));
  });
}

// `nouveau` picks insert for a row set up by preparer, modify for a row made current by trouver.
void ecrireHash(Table& t, const std::string& hash, bool nouveau) {
  t.ecrire("HASH", Valeur::chaine(hash));
  if ((nouveau ? t.inserer() : t.modifier()) != 0) {
    throw UException("the password of " + t.valeur("IDENT").toChaine() + " could not be written");
  }
}

}  // namespace

// Checks bytes, not characters: "é" (0xc3 0xa9) passes, "a\tb" fails on 0x09, and 0xc2 0x85 fails
// as a C1 control.
bool nomValide(const std::string& nom) {
  if (nom.empty()) return false;
  for (size_t i = 0; i < nom.size(); ++i) {
    auto c = static_cast<unsigned char>(nom[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // U+0080 to U+009F, the second range of control characters, in UTF-8.
    if (c == 0xc2 && i + 1 < nom.size()) {
      auto suivant = static_cast<unsigned char>(nom[i + 1]);
      if (suivant >= 0x80 && suivant <= 0x9f) return false;
    }
  }
  return true;
}

const char* explication(Issue issue) {
  switch (issue) {
    case Issue::Fait:
      return "done";
    case Issue::NomInvalide:
      return "a user name is not empty and holds no control character";
    case Issue::MotDePasseVide:
      return "an empty password is refused";
    case Issue::DroitsInvalides:
      return "rights are letters among V (view), C (create), M (modify), S (delete), A (cancel), "
             "I (print)";
    case Issue::Existe:
      return "the user already exists";
    case Issue::Inconnu:
      return "no such user";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// Upper-cases and drops repeats in first-seen order: "vvc" gives "VC", "vx" gives nullopt on the
// x, and "" gives "".
std::optional<std::string> droitsNormalises(const std::string& texte) {
  std::string lettres;
  for (char c : texte) {
    char majuscule = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::string_view(kLettres).find(majuscule) == std::string_view::npos) return std::nullopt;
    if (lettres.find(majuscule) == std::string::npos) lettres += majuscule;
  }
  return lettres;
}

Issue ajouterUtilisateur(const std::string& nom, const std::string& motDePasse,
                         const std::optional<std::string>& droits) {
  // The cheap checks come first, so a refused request never pays for the hash.
  if (!nomValide(nom)) return Issue::NomInvalide;
  if (motDePasse.empty()) return Issue::MotDePasseVide;
  std::optional<std::string> lettres;
  if (droits) {
    lettres = droitsNormalises(*droits);
    if (!lettres) return Issue::DroitsInvalides;
  }
  // The slow hash is made before the transaction: other writers do not wait for it.
  std::string hash = hacher(motDePasse);
  Transaction tx(session().db());
  Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
  // Checked inside the transaction, so two adds of the same name cannot both insert.
  if (trouver(t, nom)) return Issue::Existe;
  t.preparer();
  t.ecrire("IDENT", Valeur::chaine(nom));
  ecrireHash(t, hash, true);
  // Made in the same transaction as the hash row, so the user never exists in one table without
  // the other.
  connaitreDansLaSuite(nom);
  if (lettres) {
    ecrireDroits(nom, *lettres);
  } else {
    Table existants(nullptr, kBase, "SYSDROIT", "UTILISATEURS");
    // With no rights given, an existing rights row keeps its letters; only a user without one gets
    // the default.
    if (!trouverDroits(existants, application(false), nom)) ecrireDroits(nom, kDroitsParDefaut);
  }
  tx.commit();
  return Issue::Fait;
}

Issue changerDroits(const std::string& nom, const std::string& droits) {
  std::optional<std::string> lettres = droitsNormalises(droits);
  if (!lettres) return Issue::DroitsInvalides;
  Transaction tx(session().db());
  // Checked inside the transaction; existe also answers false when the hash table is missing.
  if (!existe(nom)) return Issue::Inconnu;
  ecrireDroits(nom, *lettres);
  tx.commit();
  return Issue::Fait;
}

Issue changerMotDePasse(const std::string& nom, const std::string& motDePasse) {
  if (motDePasse.empty()) return Issue::MotDePasseVide;
  // Checked before hashing, so an unknown name is refused without the slow hash.
  if (!existe(nom)) return Issue::Inconnu;
  std::string hash = hacher(motDePasse);
  Transaction tx(session().db());
  Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
  // Looked for again inside the transaction: someone may have removed the user meanwhile.
  if (!trouver(t, nom)) return Issue::Inconnu;
  ecrireHash(t, hash, false);
  tx.commit();
  return Issue::Fait;
}

// Removes the hash row, then the rights on this application, then the suite user, all in one
// transaction.
Issue supprimerUtilisateur(const std::string& nom) {
  if (!tableExiste()) return Issue::Inconnu;
  Transaction tx(session().db());
  Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
  if (!trouver(t, nom)) return Issue::Inconnu;
  if (t.supprimer() != 0) throw UException("the user " + nom + " could not be removed");
  Table rights(nullptr, kBase, "SYSDROIT", "UTILISATEURS");
  if (trouverDroits(rights, application(false), nom) && rights.supprimer() != 0) {
    throw UException("the rights of " + nom + " could not be removed");
  }
  // Rights in another application keep the user known to the suite.
  if (rights.chercher(3, "UTILISATEUR", '=', Valeur::chaine(nom)) != 0) {
    Table util(nullptr, kBase, "SYSUTIL", "UTILISATEURS");
    if (util.chercher(3, "CODE", '=', Valeur::chaine(nom)) == 0 && util.supprimer() != 0) {
      throw UException("the user " + nom + " could not be removed from SYSUTIL");
    }
  }
  tx.commit();
  return Issue::Fait;
}

std::vector<Utilisateur> utilisateurs() {
  std::vector<Utilisateur> liste;
  if (!tableExiste()) return liste;
  Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
  t.ouvrir();
  while (t.lire(1) == 0) liste.push_back({t.valeur("IDENT").toChaine(), ""});
  std::string appli = application(false);
  Table rights(nullptr, kBase, "SYSDROIT", "UTILISATEURS");
  for (Utilisateur& u : liste) {
    if (trouverDroits(rights, appli, u.nom)) u.droits = rights.valeur("DROITS").toChaine();
  }
  return liste;
}

bool existe(const std::string& nom) {
  if (!tableExiste()) return false;
  Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
  return trouver(t, nom);
}

// An unknown name, a missing table or an empty stored hash all leave `hash` empty and are refused
// after one verification against kHashDePersonne, whose result is thrown away.
bool verifier(const std::string& nom, const std::string& motDePasse) {
  std::string hash;
  if (tableExiste()) {
    Table t(nullptr, kBase, kUtilisateurs, "UTILISATEURS");
    if (trouver(t, nom)) hash = t.valeur("HASH").toChaine();
  }
  if (hash.empty()) {
    correspond(kHashDePersonne, motDePasse);
    return false;
  }
  return correspond(hash, motDePasse);
}

// Reads only SYSDROIT, so it answers for a name even when that name has no hash row.
std::string droits(const std::string& nom) {
  Table t(nullptr, kBase, "SYSDROIT", "UTILISATEURS");
  if (!trouverDroits(t, application(false), nom)) return "";
  return t.valeur("DROITS").toChaine();
}

std::string motDePasseAleatoire() {
  initialiserSodium();
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string mot;
  // Sixteen independent draws, each uniform over the alphabet's length.
  for (int i = 0; i < 16; ++i) {
    // randombytes_uniform draws without the bias a modulo of a random byte would give.
    mot += kAlphabet[randombytes_uniform(static_cast<uint32_t>(kAlphabet.size()))];
  }
  return mot;
}

}  // namespace quarvo::web
