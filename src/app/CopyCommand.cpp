#include "app/CopyCommand.h"

#include <algorithm>
#include <ostream>

#include "app/Workspace.h"
#include "host/UException.h"
#include "host/table/Bases.h"

namespace quarvo::app {

using namespace host;

void copierBase(Database& source, const std::string& cible, std::ostream& out) {
  std::unique_ptr<Database> vers;
  try {
    vers = ouvrirBase(cible, true);
  } catch (const UException& e) {
    throw UsageError(cible + " cannot be opened (" + e.what() + ")");
  }
  if (!vers->tableNames().empty()) {
    throw UsageError(cible + " is not empty: a copy goes into an empty database, nothing written");
  }
  Transaction tx(*vers);
  installerSchema(*vers, dataDir());
  std::vector<std::string> connues = vers->tableNames();
  // What the source reads is one moment of it, whatever other jobs write meanwhile.
  Lecture moment(source);
  int64_t total = 0;
  for (const std::string& table : source.tableNames()) {
    if (std::find(connues.begin(), connues.end(), table) == connues.end()) {
      out << table << ": not in the schema, left\n";
      continue;
    }
    TableStore* de = source.store(table);
    TableStore* a = vers->store(table);
    // The target's columns by name: the same schema, but a file made by an older version may
    // lack a column added since (it stays at its default).
    const auto& colonnesA = a->schema().columns();
    std::vector<std::optional<size_t>> depuis;
    for (const auto& c : colonnesA) depuis.push_back(de->schema().index(c.name));
    a->removeAll({});  // the rows the schema seeds itself are the source's to give
    Jointure j;
    j.tables.push_back(TableJointe{table, {}, {}, false});
    auto curseur = source.joindre(j);
    int64_t lignes = 0;
    Row ligne;
    while (curseur->suivant()) {
      const Row& lue = curseur->ligne(0);
      ligne.values.assign(colonnesA.size(), Valeur());
      ligne.nulles.assign(colonnesA.size(), false);
      for (size_t i = 0; i < colonnesA.size(); ++i) {
        ligne.values[i] = depuis[i] ? lue.values[*depuis[i]] : defaultOf(colonnesA[i].kind);
      }
      a->insert(ligne);
      ++lignes;
    }
    total += lignes;
    out << table << ": " << lignes << " row(s)\n" << std::flush;
  }
  tx.commit();
  out << total << " row(s) copied into " << cible << "\n";
}

}  // namespace quarvo::app
