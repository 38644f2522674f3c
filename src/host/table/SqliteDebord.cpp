#include <sqlite3.h>

#include <cstring>

#include "host/UException.h"
#include "host/table/Debord.h"
#include "host/table/SqliteStatements.h"
#include "host/value/OrdreNaturel.h"

namespace quarvo::host {

namespace {

// A date as the number yyyymmdd (0 for the empty date): ordered as dates are.
int64_t nombreDe(const Date& d) {
  return d.empty() ? 0 : d.year() * 10000 + d.month() * 100 + d.day();
}

// A cell of another kind than its column's is kept as a blob: one byte of its kind, then its
// value (text bytes, or the 8 bytes of a number, the 4 of a float, a date as yyyymmdd).
std::string blobDe(const Valeur& v) {
  std::string b(1, static_cast<char>(v.kind()));
  auto ajouter = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
  switch (v.kind()) {
    case Kind::Chaine:
      b += v.asChaine();
      break;
    case Kind::Entier: {
      int64_t n = v.asEntier();
      ajouter(&n, sizeof n);
      break;
    }
    case Kind::Double: {
      double d = v.asDouble();
      ajouter(&d, sizeof d);
      break;
    }
    case Kind::Simple: {
      float f = v.asSimple();
      ajouter(&f, sizeof f);
      break;
    }
    case Kind::Date: {
      int64_t n = nombreDe(v.asDate());
      ajouter(&n, sizeof n);
      break;
    }
    case Kind::Monnaie: {
      int64_t n = v.asMonnaie().micros();
      ajouter(&n, sizeof n);
      break;
    }
  }
  return b;
}

Date dateDe(int64_t n) {
  if (n == 0) return Date();
  return Date::of(static_cast<int>(n / 10000), static_cast<unsigned>(n / 100 % 100),
                  static_cast<unsigned>(n % 100));
}

Valeur valeurDeBlob(const unsigned char* p, int n) {
  Kind k = static_cast<Kind>(p[0]);
  const unsigned char* v = p + 1;
  size_t len = static_cast<size_t>(n) - 1;
  auto nombre = [&] {
    int64_t x = 0;
    std::memcpy(&x, v, sizeof x);
    return x;
  };
  switch (k) {
    case Kind::Chaine:
      return Valeur::chaine(std::string(reinterpret_cast<const char*>(v), len));
    case Kind::Entier:
      return Valeur::entier(nombre());
    case Kind::Double: {
      double d = 0;
      std::memcpy(&d, v, sizeof d);
      return Valeur::dbl(d);
    }
    case Kind::Simple: {
      float f = 0;
      std::memcpy(&f, v, sizeof f);
      return Valeur::simple(f);
    }
    case Kind::Date:
      return Valeur::date(dateDe(nombre()));
    case Kind::Monnaie:
      return Valeur::monnaie(Monnaie::fromMicros(nombre()));
  }
  return Valeur();
}

int collationNaturelle(void*, int na, const void* a, int nb, const void* b) {
  return comparerNaturel(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                         std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

std::string colonne(size_t i) {
  return "c" + std::to_string(i);
}

}  // namespace

struct Debord::Impl {
  const TableSchema& schema;
  sqlite3* db = nullptr;
  std::unique_ptr<SqliteStatements> statements;
  size_t colonnes = 0;      // the columns the SQL table has
  std::vector<size_t> cle;  // the key the index follows
  std::string liste;        // "c0, c1, ..."
  // The statements of every insert and every read by id, prepared once per set of columns.
  sqlite3_stmt* inserer = nullptr;
  sqlite3_stmt* lire = nullptr;

  explicit Impl(const TableSchema& s) : schema(s) {
    // An empty name: SQLite makes a private temporary file, removed when the connection closes.
    if (sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw UException("cannot open a work file for a memory table: " + message);
    }
    statements = std::make_unique<SqliteStatements>(db);
    sqlite3_create_collation_v2(db, "NATUREL", SQLITE_UTF8, nullptr, collationNaturelle, nullptr);
    // Nothing here outlives the program: no journal, no syncing, one transaction kept open, a
    // small page cache (written pages go to the file).
    executer(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
        "PRAGMA cache_size=-4096; PRAGMA temp_store=FILE; "
        "CREATE TABLE t(rid INTEGER PRIMARY KEY); BEGIN");
  }
  ~Impl() {
    statements.reset();
    sqlite3_close(db);
  }

  void executer(const std::string& sql) {
    char* erreur = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erreur) != SQLITE_OK) {
      std::string message = erreur != nullptr ? erreur : "";
      sqlite3_free(erreur);
      throw UException("work file of a memory table: " + message);
    }
  }

  // The SQL table gains the columns the schema gained.
  void suivre() {
    size_t n = schema.columns().size();
    if (n == colonnes && inserer != nullptr) return;
    // Rows written before a column existed read its kind's default, as in memory.
    for (size_t i = colonnes; i < n; ++i) {
      ColKind k = schema.columns()[i].kind;
      const char* defaut = k == ColKind::Integer || k == ColKind::Date || k == ColKind::Decimal
                               ? "0"
                           : k == ColKind::Real ? "0.0"
                                                : "''";
      executer("ALTER TABLE t ADD COLUMN " + colonne(i) + " DEFAULT " + defaut);
    }
    colonnes = n;
    liste.clear();
    std::string marques;
    for (size_t i = 0; i < n; ++i) {
      liste += (i > 0 ? ", " : "") + colonne(i);
      marques += ", ?";
    }
    inserer = statements->prepare("INSERT INTO t(rid" + (n > 0 ? ", " + liste : std::string()) +
                                  ") VALUES (?" + marques + ")");
    lire = statements->prepare("SELECT " + (n > 0 ? liste : std::string("rid")) +
                               " FROM t WHERE rid = ?");
  }

  void indexer() {
    suivre();
    if (schema.key() == cle) return;
    executer("DROP INDEX IF EXISTS k");
    cle = schema.key();
    if (cle.empty()) return;
    std::string colonnesCle;
    for (size_t k : cle) colonnesCle += (colonnesCle.empty() ? "" : ", ") + colonne(k);
    executer("CREATE INDEX k ON t(" + colonnesCle + ")");
  }

  // Binds the row's cells, column i to parameter i + 2: every cell, or with `ecrites` only the
  // columns it flags, which the caller wrote (they hold a value now, whatever the row's flags of
  // columns without one say). Flags in `heterogenes` the columns given a cell not of their kind.
  void lier(sqlite3_stmt* st, const Row& row, std::vector<bool>& heterogenes,
            const std::vector<bool>* ecrites = nullptr) {
    const auto& cols = schema.columns();
    for (size_t i = 0; i < colonnes; ++i) {
      int p = static_cast<int>(i) + 2;
      if (ecrites != nullptr && (i >= ecrites->size() || !(*ecrites)[i])) continue;
      if (row.nulle(i) && ecrites == nullptr) {
        // SQLite orders a null before the default value it stands for: the column is no longer
        // ordered as the memory table orders it.
        if (heterogenes.size() <= i) heterogenes.resize(i + 1, false);
        heterogenes[i] = true;
        sqlite3_bind_null(st, p);
        continue;
      }
      const Valeur& v = i < row.values.size() ? row.values[i] : defautDe(cols[i].kind);
      if (v.kind() != valueKindOf(cols[i].kind)) {
        if (heterogenes.size() <= i) heterogenes.resize(i + 1, false);
        heterogenes[i] = true;
        std::string b = blobDe(v);
        sqlite3_bind_blob(st, p, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        continue;
      }
      switch (v.kind()) {
        case Kind::Chaine:
          sqlite3_bind_text(st, p, v.asChaine().data(), static_cast<int>(v.asChaine().size()),
                            SQLITE_STATIC);
          break;
        case Kind::Entier:
          sqlite3_bind_int64(st, p, v.asEntier());
          break;
        case Kind::Double:
          sqlite3_bind_double(st, p, v.asDouble());
          break;
        case Kind::Simple:
          sqlite3_bind_double(st, p, v.asSimple());
          break;
        case Kind::Date:
          sqlite3_bind_int64(st, p, nombreDe(v.asDate()));
          break;
        case Kind::Monnaie:
          sqlite3_bind_int64(st, p, v.asMonnaie().micros());
          break;
      }
    }
  }

  // The row from result column `premiere` on, as wide as the schema.
  void decoder(sqlite3_stmt* st, int premiere, Row& out) {
    const auto& cols = schema.columns();
    out.values.resize(cols.size());
    out.nulles.clear();
    for (size_t i = 0; i < cols.size(); ++i) {
      Valeur& v = out.values[i];
      if (i >= colonnes) {
        v = defautDe(cols[i].kind);
        continue;
      }
      int c = premiere + static_cast<int>(i);
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
          if (out.nulles.size() <= i) out.nulles.resize(cols.size(), false);
          out.nulles[i] = true;
          v = defautDe(cols[i].kind);
          break;
        case SQLITE_BLOB:
          v = valeurDeBlob(static_cast<const unsigned char*>(sqlite3_column_blob(st, c)),
                           sqlite3_column_bytes(st, c));
          break;
        default:
          switch (valueKindOf(cols[i].kind)) {
            case Kind::Chaine:
              v.assignerChaine(
                  std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(st, c))));
              break;
            case Kind::Entier:
              v = Valeur::entier(sqlite3_column_int64(st, c));
              break;
            case Kind::Date:
              v = Valeur::date(dateDe(sqlite3_column_int64(st, c)));
              break;
            case Kind::Monnaie:
              v = Valeur::monnaie(Monnaie::fromMicros(sqlite3_column_int64(st, c)));
              break;
            default:
              v = Valeur::dbl(sqlite3_column_double(st, c));
              break;
          }
      }
    }
  }

  std::string ordre() const {
    std::string o;
    for (size_t k : cle) o += colonne(k) + ", ";
    return o + "rid";
  }
};

Debord::Debord(const TableSchema& schema) : impl_(std::make_unique<Impl>(schema)) {
  impl_->indexer();
}

Debord::~Debord() = default;

void Debord::indexer() {
  impl_->indexer();
}

void Debord::inserer(RowId id, const Row& row) {
  impl_->suivre();
  sqlite3_stmt* st = impl_->inserer;
  ResetDelie reset{st};
  sqlite3_bind_int64(st, 1, id);
  impl_->lier(st, row, heterogenes_);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->statements->fail("work file of a memory table");
}

bool Debord::lire(RowId id, Row& out) {
  impl_->suivre();
  sqlite3_stmt* st = impl_->lire;
  Reset reset{st};
  sqlite3_bind_int64(st, 1, id);
  if (sqlite3_step(st) != SQLITE_ROW) return false;
  impl_->decoder(st, 0, out);
  return true;
}

void Debord::remplacer(RowId id, const Row& row, const std::vector<bool>& changees) {
  Impl& d = *impl_;
  d.suivre();
  std::string sql;
  for (size_t i = 0; i < d.colonnes; ++i) {
    if (!changees.empty() && (i >= changees.size() || !changees[i])) continue;
    sql += (sql.empty() ? "UPDATE t SET " : ", ") + colonne(i) + " = ?" + std::to_string(i + 2);
  }
  if (sql.empty()) return;
  sqlite3_stmt* st = d.statements->prepare(sql + " WHERE rid = ?1");
  ResetDelie reset{st};
  sqlite3_bind_int64(st, 1, id);
  d.lier(st, row, heterogenes_, changees.empty() ? nullptr : &changees);
  if (sqlite3_step(st) != SQLITE_DONE) d.statements->fail("work file of a memory table");
}

bool Debord::supprimer(RowId id) {
  sqlite3_stmt* st = impl_->statements->prepare("DELETE FROM t WHERE rid = ?");
  Reset reset{st};
  sqlite3_bind_int64(st, 1, id);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->statements->fail("work file of a memory table");
  return sqlite3_changes(impl_->db) > 0;
}

int64_t Debord::taille() {
  sqlite3_stmt* st = impl_->statements->prepare("SELECT count(*) FROM t");
  Reset reset{st};
  sqlite3_step(st);
  return sqlite3_column_int64(st, 0);
}

void Debord::parcourir(const Criterion* premiere, bool lignes,
                       const std::function<bool(RowId, const Row*)>& f) {
  Impl& d = *impl_;
  d.indexer();
  if (d.cle.empty() || heterogene(d.cle.front())) premiere = nullptr;
  // Result columns: the id, the first key column when a criterion bounds it, then the row.
  std::string sql = "SELECT rid";
  std::string prefixe;
  if (premiere != nullptr) {
    prefixe = premiere->value.toChaine();
    sql += ", " + colonne(d.cle.front());
  }
  int debut = premiere != nullptr ? 2 : 1;
  if (lignes && d.colonnes > 0) sql += ", " + d.liste;
  sql += " FROM t";
  if (premiere != nullptr) {
    sql += " WHERE " + colonne(d.cle.front()) + (premiere->op == '=' ? " = ?" : " >= ?");
  }
  sql += " ORDER BY " + d.ordre();
  sqlite3_stmt* st = d.statements->prepare(sql);
  Reset reset{st};
  if (premiere != nullptr) {
    sqlite3_bind_text(st, 1, prefixe.data(), static_cast<int>(prefixe.size()), SQLITE_TRANSIENT);
  }
  Row row;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (premiere != nullptr && premiere->op == '/') {
      // A '/' walks from the prefix on, in key order, and stops at the first text past it.
      const auto* t = static_cast<const char*>(sqlite3_column_blob(st, 1));
      size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
      if (n < prefixe.size() || (n > 0 && std::memcmp(t, prefixe.data(), prefixe.size()) != 0)) {
        break;
      }
    }
    RowId id = sqlite3_column_int64(st, 0);
    if (lignes) d.decoder(st, debut, row);
    if (!f(id, lignes ? &row : nullptr)) break;
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) d.statements->fail("work file of a memory table");
}

std::optional<std::vector<RowId>> Debord::ordonner(const std::vector<size_t>& tri, bool naturel) {
  Impl& d = *impl_;
  d.indexer();
  std::string ordre;
  for (size_t k : tri) {
    if (heterogene(k)) return std::nullopt;
    if (k >= d.colonnes) continue;
    bool texte = valueKindOf(d.schema.columns()[k].kind) == Kind::Chaine;
    ordre += colonne(k) + (naturel && texte ? " COLLATE NATUREL, " : ", ");
  }
  // Rows equal on `tri` stay in key order, as a stable sort of a key-ordered selection leaves
  // them.
  for (size_t k : d.cle) {
    if (heterogene(k)) return std::nullopt;
  }
  sqlite3_stmt* st = d.statements->prepare("SELECT rid FROM t ORDER BY " + ordre + d.ordre());
  Reset reset{st};
  std::vector<RowId> ids;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
  if (rc != SQLITE_DONE) d.statements->fail("work file of a memory table");
  return ids;
}

}  // namespace quarvo::host
