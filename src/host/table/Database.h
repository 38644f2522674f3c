// A database that holds every persistent table of every base ("VOVOVA", "GESCOM", ...).
//
// Base names are namespaces of the suite; table names are unique across bases, so one database
// holds them all and one transaction covers pieces, budget lines and links together. The
// database owns the stores of its tables; cursors borrow them. Transactions nest: an inner
// Transaction is a savepoint of the outer one. A Lecture reads one moment without stopping
// other writers; a join (see Jointure.h) is run by the database in one statement.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/table/Jointure.h"
#include "host/table/Schema.h"
#include "host/table/Store.h"

namespace quarvo::host {

class Database {
 public:
  virtual ~Database() = default;
  // The store of a persistent table, or null when the database has no such table.
  virtual TableStore* store(const std::string& table) = 0;
  virtual std::vector<std::string> tableNames() = 0;
  virtual void execScript(const std::string& sql) = 0;
  // Makes the database derive these values itself, for every writer (see Schema.h), in its
  // own dialect; the derivations it already makes are left as they are. REQUIRES: the tables
  // and columns named exist.
  virtual void deriver(const std::vector<Derivation>& derivations) = 0;
  virtual const std::filesystem::path& path() const = 0;

  // Nested transactions (savepoints). Prefer the RAII Transaction below.
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual int depth() const = 0;

  // A read of one moment (prefer the RAII Lecture below). From its first read to
  // finirLecture, every read sees the database as it was then, whatever other connections
  // commit meanwhile, and it takes no lock that would make them wait. Inside a transaction it
  // is part of that transaction. REQUIRES: nothing written until finirLecture (a transaction
  // begun inside a read that is not part of one is a runtime fault).
  virtual void commencerLecture() = 0;
  virtual void finirLecture() = 0;
  // Runs a join (see Jointure.h). Throws UException for an unknown table or column.
  virtual std::unique_ptr<CurseurJoint> joindre(const Jointure& jointure) = 0;
  // A mark of the data held: it changes whenever rows are written, by another program
  // (`autres`) or through this connection (`miennes`). Two equal marks say that nothing was
  // written in between.
  struct Marque {
    int64_t autres = -1;
    int64_t miennes = -1;
    bool operator==(const Marque&) const = default;
  };
  virtual Marque marque() = 0;

  // How long a statement waits for another connection's lock before it fails (30 s unless set);
  // a job that waits for its turn (an import for another import) waits as long.
  virtual void delaiAttente(std::chrono::milliseconds delai) = 0;
  virtual std::chrono::milliseconds delaiAttente() const = 0;
  // Whether several connections write at once, each holding only the rows it locked (a
  // server), rather than one writer holding the whole database at a time (a file). Where they
  // do, a batch commits each of its units alone, so that no lock outlives one unit.
  virtual bool ecrivainsSimultanes() const { return false; }
  // Takes the lock named `nom` for this connection, shared by every program working on this
  // database: a second taker waits up to `attente` for the first to give it back. False when
  // the wait ended without it. Taken again by the same connection, it is held until given back
  // as many times; it also goes with the connection (a program killed holds it no longer).
  // Prefer the RAII VerrouNomme below.
  virtual bool prendreVerrou(const std::string& nom, std::chrono::milliseconds attente) = 0;
  virtual void rendreVerrou(const std::string& nom) = 0;
  // The rows of one query that only reads (tools and tests that read what the tables hold),
  // written in the SQL every store speaks: quoted names, `?` parameters, standard functions
  // (no store's own words). Each value is its stored text form (amounts and dates as the
  // tables' canonical text), NULL as empty text. `parametres` are bound in order. Runs on this
  // connection, inside its open transaction if any, and sees what it wrote. Throws UException
  // when the text is not one query that only reads, or when the store refuses it.
  virtual std::vector<std::vector<std::string>> interroger(
      const std::string& sql, const std::vector<Valeur>& parametres = {}) = 0;
};

// Begins a read of one moment in its constructor and ends it in its destructor.
class Lecture {
 public:
  explicit Lecture(Database& db) : db_(db) { db_.commencerLecture(); }
  ~Lecture() {
    try {
      db_.finirLecture();
    } catch (...) {
      // Nothing was written: the connection drops the read itself on its next statement.
    }
  }
  Lecture(const Lecture&) = delete;
  Lecture& operator=(const Lecture&) = delete;

 private:
  Database& db_;
};

// Holds a named lock of the database (see Database::prendreVerrou) for its lifetime.
class VerrouNomme {
 public:
  // `attente`: how long to wait for another program that holds it. tenu() says whether it came.
  VerrouNomme(Database& db, std::string nom, std::chrono::milliseconds attente);
  ~VerrouNomme();
  VerrouNomme(const VerrouNomme&) = delete;
  VerrouNomme& operator=(const VerrouNomme&) = delete;
  bool tenu() const { return tenu_; }

 private:
  Database& db_;
  std::string nom_;
  bool tenu_ = false;
};

// Begins in its constructor, rolls back in its destructor unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.begin(); }
  ~Transaction() {
    if (done_) return;
    try {
      db_.rollback();
    } catch (...) {
      // Unwinding from a fault: the connection's own rollback (on close or on its next
      // statement) undoes what this one could not.
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // REQUIRES: not committed yet (a second commit is a runtime fault).
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

// Groups the many small units of a long batch into few commits.
//
// Where several connections write at once (Database::ecrivainsSimultanes) there is no group:
// each unit's transaction commits alone, so the rows it locked are held for one unit only.
//
// Each unit keeps its own Transaction, which inside the group is a savepoint: a unit is still
// written whole or not at all. The group commits once `unites` units have ended or `delai` has
// passed, whichever comes first, so the pages every unit touches (counters, budget lines,
// indexes) are written once per group instead of once per unit, and other writers wait at most
// about `delai` for the lock. A crash loses the units ended since the last group commit, never
// part of one: a batch that skips what already exists simply writes them again on its rerun.
// The group is open from construction until terminer(); the destructor rolls back what an
// unfinished group holds.
class TransactionsGroupees {
 public:
  explicit TransactionsGroupees(Database& db, int unites = 500,
                                std::chrono::milliseconds delai = std::chrono::milliseconds(200));
  TransactionsGroupees(const TransactionsGroupees&) = delete;
  TransactionsGroupees& operator=(const TransactionsGroupees&) = delete;
  // Called after a unit's own transaction committed or rolled back; may commit the group and
  // open the next one: true when it did (every unit ended so far is then in the database).
  // REQUIRES: terminer() has not run.
  bool uniteTerminee();
  // Commits what the group holds and closes it. Idempotent.
  void terminer();

 private:
  using Clock = std::chrono::steady_clock;
  Database& db_;
  int unites_;
  std::chrono::milliseconds delai_;
  int ouvertes_ = 0;
  Clock::time_point debut_;
  std::optional<Transaction> groupe_;
};

// The most times a unit undone by a conflict with another writer is tried again.
inline constexpr int kReprisesMax = 5;

// Waits before the `reprise`-th try again (from 1) of a unit undone by a conflict: a wait that
// doubles each time from about 10 ms, drawn at random around it, so that two writers that
// crossed do not cross again at the same instant.
void attendreAvantReprise(int reprise);

// Runs `unite`, a unit of work that opens and commits its own transaction and starts from a
// clean state each time it is called, and runs it again when the database undid it for a
// conflict with another writer (ConflitTransaction), up to kReprisesMax times. Returns nullopt
// once a try went through, or the last conflict's text when every try was undone (nothing of
// the unit is then written; the caller records it in error and goes on).
std::optional<std::string> reprendreSiConflit(const std::function<void()>& unite);

}  // namespace quarvo::host
