// One connection to a PostgreSQL database, and the results of its statements.
//
// Internal to the PostgreSQL store (src/host/table). A PgConnexion owns its libpq connection and
// closes it when it goes; a PgResultat owns one result. Every value travels as text, bound as a
// parameter ($1, $2, ...), never written into a statement's text; a parameter without a value
// is NULL. Failures are the runtime's faults: a row the table refuses (duplicate key, check) is a
// ConstraintError, a lost or refused connection and a lock waited for past the delay are
// BaseIndisponible (nothing can go on without the database), a deadlock or a transaction the
// server could not order a ConflitTransaction (to try again from its start), anything else a plain
// UException naming the statement.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace quarvo::host {

class PgResultat {
 public:
  PgResultat() = default;
  explicit PgResultat(pg_result* r);
  int lignes() const;
  int colonnes() const;
  bool nulle(int ligne, int colonne) const;
  std::string_view texte(int ligne, int colonne) const;
  // Whether a column holds floating-point numbers (real or double precision).
  bool reelle(int colonne) const;
  // The number of rows an INSERT, UPDATE or DELETE touched.
  int64_t touchees() const;

 private:
  struct Liberer {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, Liberer> r_;
};

using Parametres = std::vector<std::optional<std::string>>;

class PgConnexion {
 public:
  // Throws BaseIndisponible when the database cannot be reached.
  explicit PgConnexion(const std::string& adresse);
  ~PgConnexion();
  PgConnexion(const PgConnexion&) = delete;
  PgConnexion& operator=(const PgConnexion&) = delete;

  // Runs one statement with its parameters; `quoi` names it in a fault.
  PgResultat executer(const std::string& sql, const Parametres& parametres = {},
                      const std::string& quoi = "");
  // Runs `copie` (a COPY ... FROM STDIN) with `donnees` as its input, in COPY's text form.
  void copier(const std::string& copie, std::string_view donnees, const std::string& quoi);
  // Runs a script of several statements without parameters (schemas, set-up).
  void script(const std::string& sql);
  const std::string& adresse() const { return adresse_; }
  // The notices received so far (LISTEN) from other connections, and from this one.
  int64_t signauxAutres() const { return signauxAutres_; }
  int64_t signauxPropres() const { return signauxPropres_; }

 private:
  // Counts the notices the last exchange brought and frees them.
  void recueillir();
  [[noreturn]] void echec(pg_result* r, const std::string& quoi);

  std::string adresse_;
  pg_conn* conn_ = nullptr;
  int64_t signauxAutres_ = 0;
  int64_t signauxPropres_ = 0;
};

// Whether `adresse` names a PostgreSQL database (a libpq connection URI).
bool adressePostgres(std::string_view adresse);

}  // namespace quarvo::host
