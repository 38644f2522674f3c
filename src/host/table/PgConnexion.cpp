#include "host/table/PgConnexion.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "host/UException.h"

namespace quarvo::host {

void PgResultat::Liberer::operator()(pg_result* r) const {
  PQclear(r);
}

PgResultat::PgResultat(pg_result* r) : r_(r) {}

int PgResultat::lignes() const {
  return r_ ? PQntuples(r_.get()) : 0;
}

int PgResultat::colonnes() const {
  return r_ ? PQnfields(r_.get()) : 0;
}

bool PgResultat::nulle(int ligne, int colonne) const {
  return PQgetisnull(r_.get(), ligne, colonne) != 0;
}

std::string_view PgResultat::texte(int ligne, int colonne) const {
  return {PQgetvalue(r_.get(), ligne, colonne),
          static_cast<size_t>(PQgetlength(r_.get(), ligne, colonne))};
}

bool PgResultat::reelle(int colonne) const {
  // The built-in types float4 and float8, by their fixed identifiers.
  Oid type = PQftype(r_.get(), colonne);
  return type == 700 || type == 701;
}

int64_t PgResultat::touchees() const {
  const char* n = r_ ? PQcmdTuples(r_.get()) : "";
  return *n ? std::strtoll(n, nullptr, 10) : 0;
}

bool adressePostgres(std::string_view adresse) {
  return adresse.rfind("postgresql://", 0) == 0 || adresse.rfind("postgres://", 0) == 0;
}

PgConnexion::PgConnexion(const std::string& adresse) : adresse_(adresse) {
  conn_ = PQconnectdb(adresse.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    PQfinish(conn_);
    conn_ = nullptr;
    throw BaseIndisponible("cannot connect to the PostgreSQL database: " + message);
  }
  // Notices (an index that exists already, ...) are not the user's business.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
}

PgConnexion::~PgConnexion() {
  if (conn_ != nullptr) PQfinish(conn_);
}

PgResultat PgConnexion::executer(const std::string& sql, const Parametres& parametres,
                                 const std::string& quoi) {
  std::vector<const char*> valeurs;
  valeurs.reserve(parametres.size());
  for (const auto& p : parametres) valeurs.push_back(p ? p->c_str() : nullptr);
  pg_result* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(valeurs.size()), nullptr,
                              valeurs.data(), nullptr, nullptr, 0);
  ExecStatusType etat = PQresultStatus(r);
  if (etat != PGRES_COMMAND_OK && etat != PGRES_TUPLES_OK) echec(r, quoi.empty() ? sql : quoi);
  recueillir();
  return PgResultat(r);
}

void PgConnexion::recueillir() {
  const int moi = PQbackendPID(conn_);
  while (PGnotify* n = PQnotifies(conn_)) {
    ++(n->be_pid == moi ? signauxPropres_ : signauxAutres_);
    PQfreemem(n);
  }
}

void PgConnexion::copier(const std::string& copie, std::string_view donnees,
                         const std::string& quoi) {
  pg_result* r = PQexec(conn_, copie.c_str());
  if (PQresultStatus(r) != PGRES_COPY_IN) echec(r, quoi);
  PQclear(r);
  bool envoye = PQputCopyData(conn_, donnees.data(), static_cast<int>(donnees.size())) == 1;
  // Ending the copy with a message when the data could not go makes the server refuse it.
  bool fini = PQputCopyEnd(conn_, envoye ? nullptr : "the rows could not be sent") == 1;
  pg_result* fin = PQgetResult(conn_);
  // The last results of the exchange are read whatever happened, so the connection is free.
  while (pg_result* reste = PQgetResult(conn_)) PQclear(reste);
  if (!fini || PQresultStatus(fin) != PGRES_COMMAND_OK) echec(fin, quoi);
  PQclear(fin);
  recueillir();
}

void PgConnexion::script(const std::string& sql) {
  pg_result* r = PQexec(conn_, sql.c_str());
  ExecStatusType etat = PQresultStatus(r);
  if (etat != PGRES_COMMAND_OK && etat != PGRES_TUPLES_OK && etat != PGRES_EMPTY_QUERY) {
    echec(r, "database script");
  }
  // A script's later results are dropped by PQexec: only the last is kept, and it succeeded.
  PQclear(r);
  recueillir();
}

void PgConnexion::echec(pg_result* r, const std::string& quoi) {
  std::string etat = r != nullptr && PQresultErrorField(r, PG_DIAG_SQLSTATE) != nullptr
                         ? PQresultErrorField(r, PG_DIAG_SQLSTATE)
                         : "";
  std::string message = r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
  if (message.empty()) message = PQerrorMessage(conn_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  PQclear(r);
  const std::string texte = quoi + ": " + message;
  if (PQstatus(conn_) != CONNECTION_OK) {
    throw BaseIndisponible("the connection to the PostgreSQL database was lost (" + texte + ")");
  }
  // Class 23: a row the table's rules refuse (a duplicate key, a check, a rule of the site's).
  if (etat.rfind("23", 0) == 0) throw ConstraintError(texte);
  // 40001: the server could not order two transactions; 40P01: each waited for the other.
  if (etat == "40001" || etat == "40P01") throw ConflitTransaction(texte);
  // 55P03: a lock waited for past the delay; 57014: a statement cancelled (its time out).
  if (etat == "55P03" || etat == "57014") {
    throw BaseIndisponible("the database is locked by another program (" + texte + ")");
  }
  throw UException(texte);
}

}  // namespace quarvo::host
