#include "host/table/SqliteDerivations.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quarvo::host {

namespace {

std::string q(const std::string& nom) {
  return "\"" + nom + "\"";
}

std::string jointe(const Derivation& d) {
  std::string out;
  for (size_t i = 0; i < d.sources.size(); ++i) {
    if (i > 0) out += " || '|'";
    if (d.sources[i].empty()) continue;
    out += std::string(i > 0 ? " || " : "") + "coalesce(NEW." + q(d.sources[i]) + ", '')";
  }
  return out;
}

std::string avant(const std::string& source) {
  return "substr(NEW." + q(source) + ", 1, instr(NEW." + q(source) + ", '|') - 1)";
}

std::string aUnAvant(const std::string& source) {
  return "instr(coalesce(NEW." + q(source) + ", ''), '|') > 1";
}

std::string corps(const std::string& table, const std::string& affectations) {
  return "BEGIN\n    UPDATE " + q(table) + " SET " + affectations +
         " WHERE rowid = NEW.rowid;\nEND;\n";
}

std::string declencheur(const std::string& nom, const std::string& quand, const std::string& table,
                        const std::string& condition, const std::string& affectations) {
  return "CREATE TRIGGER IF NOT EXISTS " + q(nom) + " " + quand + " ON " + q(table) + "\n" +
         (condition.empty() ? "" : "WHEN " + condition + "\n") + corps(table, affectations);
}

}  // namespace

std::string declencheursSqlite(const std::vector<Derivation>& derivations) {
  // The rules of one table and name, in the order they come: one trigger (pair) each.
  std::vector<std::pair<std::string, std::vector<const Derivation*>>> groupes;
  for (const Derivation& d : derivations) {
    std::string cle = d.table + "_" + d.nom;
    auto it =
        std::find_if(groupes.begin(), groupes.end(), [&](const auto& g) { return g.first == cle; });
    if (it == groupes.end()) {
      groupes.push_back({cle, {}});
      it = groupes.end() - 1;
    }
    it->second.push_back(&d);
  }
  std::string sql;
  for (const auto& [cle, regles] : groupes) {
    const Derivation& premiere = *regles.front();
    const std::string& table = premiere.table;
    const std::string nom = "TR_" + cle;
    switch (premiere.regle) {
      case Derivation::Regle::Jointe: {
        std::string affectations;
        std::vector<std::string> sources;
        for (const Derivation* d : regles) {
          affectations += (affectations.empty() ? "" : ", ") + q(d->colonne) + " = " + jointe(*d);
          for (const auto& s : d->sources) {
            if (!s.empty() && std::find(sources.begin(), sources.end(), s) == sources.end()) {
              sources.push_back(s);
            }
          }
        }
        std::sort(sources.begin(), sources.end());
        std::string colonnes;
        for (const auto& s : sources) colonnes += (colonnes.empty() ? "" : ", ") + q(s);
        sql += declencheur(nom + "_INS", "AFTER INSERT", table, "", affectations);
        sql += declencheur(nom + "_UPD", "AFTER UPDATE OF " + colonnes, table, "", affectations);
        break;
      }
      case Derivation::Regle::Avant:
        for (const Derivation* d : regles) {
          const std::string& source = d->sources.front();
          std::string affectation = q(d->colonne) + " = " + avant(source);
          sql += declencheur(nom + "_INS", "AFTER INSERT", table,
                             "coalesce(NEW." + q(d->colonne) + ", '') = '' AND " + aUnAvant(source),
                             affectation);
          sql += declencheur(nom + "_UPD", "AFTER UPDATE OF " + q(source), table, aUnAvant(source),
                             affectation);
        }
        break;
      case Derivation::Regle::CleDeLigne:
        for (const Derivation* d : regles) {
          sql += declencheur(nom, "AFTER INSERT", table,
                             "coalesce(NEW." + q(d->colonne) + ", '') = ''",
                             q(d->colonne) + " = printf('%010d', NEW.rowid)");
        }
        break;
    }
  }
  return sql;
}

}  // namespace quarvo::host
