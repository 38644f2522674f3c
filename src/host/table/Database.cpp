/*
 * Implements the helpers declared with Database: a transaction committed only once, a named lock
 * given back on destruction, a group folding many unit transactions into one commit, and retries
 * after conflicts. TransactionsGroupees keeps one Transaction open in groupe_ and opens a fresh
 * one after each group commit, so the units' own transactions run as savepoints inside it.
 */
#include "host/table/Database.h"

#include <random>
#include <thread>

#include "host/UException.h"

namespace quarvo::host {

void Transaction::commit() {
  if (done_) throw UException("transaction committed twice");
  db_.commit();
  done_ = true;
}

VerrouNomme::VerrouNomme(Database& db, std::string nom, std::chrono::milliseconds attente)
    : db_(db), nom_(std::move(nom)) {
  tenu_ = db_.prendreVerrou(nom_, attente);
}

VerrouNomme::~VerrouNomme() {
  if (!tenu_) return;
  try {
    db_.rendreVerrou(nom_);
  } catch (...) {
    // The connection gives its locks back when it closes.
  }
}

TransactionsGroupees::TransactionsGroupees(Database& db, int unites,
                                           std::chrono::milliseconds delai)
    : db_(db), unites_(unites), delai_(delai), debut_(Clock::now()) {
  // With unites_ at zero no group opens, and uniteTerminee reports every unit as already
  // committed.
  if (db_.ecrivainsSimultanes()) unites_ = 0;  // each unit commits alone
  if (unites_ > 0) groupe_.emplace(db_);
}

bool TransactionsGroupees::uniteTerminee() {
  if (unites_ == 0) return true;
  if (!groupe_) throw UException("unit ended after its group was closed");
  if (++ouvertes_ < unites_ && Clock::now() - debut_ < delai_) return false;
  terminer();
  ouvertes_ = 0;
  debut_ = Clock::now();
  groupe_.emplace(db_);
  return true;
}

void TransactionsGroupees::terminer() {
  if (!groupe_) return;
  groupe_->commit();
  groupe_.reset();
}

void attendreAvantReprise(int reprise) {
  thread_local std::minstd_rand alea{std::random_device{}()};
  // Reprise 1 gives a 10 ms base, drawn in [5, 15) ms; reprise 3 gives 40 ms. The exponent stops
  // at 10, so the base never exceeds 10240 ms.
  const double base = 10.0 * static_cast<double>(1 << std::min(reprise - 1, 10));
  std::uniform_real_distribution<double> autour(0.5 * base, 1.5 * base);
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(1000 * autour(alea))));
}

std::optional<std::string> reprendreSiConflit(const std::function<void()>& unite) {
  for (int reprise = 0;; ++reprise) {
    try {
      unite();
      return std::nullopt;
    } catch (const ConflitTransaction& conflit) {
      // Reprise 0 is the first try, so up to kReprisesMax + 1 tries run; the last conflict returns
      // without waiting.
      if (reprise == kReprisesMax) return std::string(conflit.what());
    }
    attendreAvantReprise(reprise + 1);
  }
}

}  // namespace quarvo::host
