/*
 * Chooses the purchase account for "COMPTE_ACHAT": each "GCPCPTACH" row is scored by how precisely
 * it matches the criterion, regime, VAT code and date, and the best row's "COMPTE" comes back
 * through parameter 4, with error 1 when none matches. "INIT_TRANSFERT_ASCII" only succeeds.
 */
#include "suite/Gcptva.h"

#include <optional>

#include "host/session/Session.h"

namespace quarvo::suite {

using namespace host;

namespace {

// How precisely a purchase-account row matches, or nullopt when it does not match at all.
std::optional<int> precision(Reglages& reglages, const Row& row, const std::string& criterion,
                             const std::string& regime, const std::string& vat, const Date& date) {
  auto valeur = [&](const char* column) -> const Valeur& {
    return reglages.valeur("GCPCPTACH", row, column);
  };
  int score = 0;
  const std::pair<const char*, const std::string*> keys[] = {
      {"CRITERE_IDENT", &criterion}, {"GCPREGM_IDENT", &regime}, {"GCPTVA_IDENT", &vat}};
  // Weights 8, 4, 2: a blank column matches anything and adds nothing, a filled one must equal the
  // wanted value; a row with criterion and VAT set scores 10, beating regime and VAT (6).
  int weight = 8;
  for (const auto& [column, wanted] : keys) {
    std::string value = valeur(column).toChaine();
    if (!value.empty()) {
      if (value != *wanted) return std::nullopt;
      score += weight;
    }
    weight /= 2;
  }
  Date from = toDate(valeur("DATE_DEBUT"));
  Date to = toDate(valeur("DATE_FIN"));
  // A date range, open at either end, needs a date inside it, bounds included, and adds 1.
  if (!from.empty() || !to.empty()) {
    if (date.empty()) return std::nullopt;
    if (!from.empty() && date < from) return std::nullopt;
    if (!to.empty() && to < date) return std::nullopt;
    score += 1;
  }
  return score;
}

}  // namespace

Gcptva::Gcptva(Evt* evt) : TableInterface(evt) {
  addBranch("INIT_TRANSFERT_ASCII", [this](Evt* e) { erreurMethode(0, e); });
  addBranch("COMPTE_ACHAT", [this](Evt* e) { compteAchat(e); });
}

void Gcptva::compteAchat(Evt* evt) {
  Field& account = chaine("P_COMPTE");
  evt->param(4, account, 1);
  account.set("");
  std::string criterion = evt->valeur(0).toChaine();
  std::string regime = evt->valeur(1).toChaine();
  std::string vat = evt->valeur(2).toChaine();
  Date date = toDate(evt->valeur(3));

  Reglages& reglages = session().reglages();
  // Starting at -1 lets an all-blank row (score 0) win when nothing more precise matches.
  int best = -1;
  std::string found;
  // Rows come in "IDENT" order: on equal precision the first one stays.
  std::shared_ptr<const std::vector<Row>> accounts = reglages.lignes("GCPCPTACH", {});
  for (const Row& row : *accounts) {
    auto score = precision(reglages, row, criterion, regime, vat, date);
    if (score && *score > best) {
      best = *score;
      found = reglages.valeur("GCPCPTACH", row, "COMPTE").toChaine();
    }
  }
  account.set(found);
  erreurMethode(found.empty() ? 1 : 0, evt);
}

}  // namespace quarvo::suite
