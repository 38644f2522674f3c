/*
 * Builds one SQL script of CREATE TRIGGER statements that fill derived columns from other columns
 * of the same row. Rules are grouped by table and name, and each group's first rule picks the
 * kind. A joined rule yields an insert trigger and an update trigger that set every column of the
 * group. A before rule copies the text before the first '|', and a row-key rule numbers new rows.
 */
#include "host/table/SqliteDerivations.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quarvo::host {

namespace {

std::string q(const std::string& nom) {
  return "\"" + nom + "\"";
}

std::string avant(const std::string& source) {
  // For NEW.source = 'AB|CD', instr gives 3, so substr takes 2 characters: 'AB'.
  return "substr(NEW." + q(source) + ", 1, instr(NEW." + q(source) + ", '|') - 1)";
}

std::string aUnAvant(const std::string& source) {
  // True only when a '|' exists after at least one character: '|CD' gives 1 and NULL reads as '',
  // giving 0.
  return "instr(coalesce(NEW." + q(source) + ", ''), '|') > 1";
}

std::string corps(const std::string& table, const std::string& affectations) {
  return "BEGIN\n    UPDATE " + q(table) + " SET " + affectations +
         " WHERE rowid = NEW.rowid;\nEND;\n";
}

// An empty condition leaves out the WHEN clause, so the trigger fires on every event.
std::string declencheur(const std::string& nom, const std::string& quand, const std::string& table,
                        const std::string& condition, const std::string& affectations) {
  return "CREATE TRIGGER IF NOT EXISTS " + q(nom) + " " + quand + " ON " + q(table) + "\n" +
         (condition.empty() ? "" : "WHEN " + condition + "\n") + corps(table, affectations);
}

}  // namespace

std::string declencheursSqlite(const std::vector<Derivation>& derivations) {
  std::string sql;
  // One trigger (pair) for the rules of one table and name.
  for (const auto& regles : groupesDerivations(derivations)) {
    const Derivation& premiere = *regles.front();
    const std::string cle = premiere.table + "_" + premiere.nom;
    const std::string& table = premiere.table;
    const std::string nom = "TR_" + cle;
    switch (premiere.regle) {
      case Derivation::Regle::Jointe: {
        std::string affectations;
        std::vector<std::string> sources;
        for (const Derivation* d : regles) {
          affectations +=
              (affectations.empty() ? "" : ", ") + q(d->colonne) + " = " + cleJointeSql(*d);
          for (const auto& s : d->sources) {
            // Sources shared by several columns of the group are listed once, and empty source
            // names are skipped.
            if (!s.empty() && std::find(sources.begin(), sources.end(), s) == sources.end()) {
              sources.push_back(s);
            }
          }
        }
        // Sorting gives the UPDATE OF list the same order whatever the order of the rules.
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
          // On insert, a value the row already supplies is kept.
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
