/*
 * Serves a table-backed module's read and write labels. table() takes the table's name from the
 * automaton's name. lireDans fills the session record I_<table> from the table or from the
 * session's settings, and ecriture copies that record back. Reads clear the record before looking,
 * so a failed read leaves it empty.
 */
#include "suite/TableInterface.h"

#include <ctime>
#include <set>

#include "host/session/Session.h"
#include "host/table/Table.h"

namespace quarvo::suite {

using namespace host;

void horodater(Table& piece) {
  // The time is local and formatted HH:MM:SS, e.g. 14:05:09; the date comes from Date::today().
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char heure[16];
  std::strftime(heure, sizeof heure, "%H:%M:%S", &local);
  piece.ecrire("DATE_MAJ", Valeur::date(Date::today()));
  piece.ecrire("HEURE_MAJ", Valeur::chaine(heure));
}

bool tableDeReglages(const std::string& table) {
  static const std::set<std::string, std::less<>> tables{
      "AFSOCI",  "SYSAPPLI",  "CPPARAM", "GCPPARAM", "GCPCOMPT",
      "GCPTCFG", "GCPCPTACH", "AFPRES",  "AFREGACH", "AFCOMP"};
  return tables.count(table) > 0;
}

TableInterface::TableInterface(Evt* evt) : Interface2(evt) {
  addBranch("INIT", [this](Evt* e) { init(e); });
  addBranch("LECTURE", [this](Evt* e) { lecture(e); });
  addBranch("LECTURE_CODE",
            [this](Evt* e) { erreurMethode(lireDans("CODE", e->valeur(0)) ? 0 : 1, e); });
  addBranch("LECTURE_NUMERO_DOC",
            [this](Evt* e) { erreurMethode(lireDans("NUMERO_DOC", e->valeur(0)) ? 0 : 1, e); });
  addBranch("ECRITURE", [this](Evt* e) { ecriture(e); });
}

std::string TableInterface::table() const {
  const std::string& name = nomAutomate();
  // Cuts at the last "-INTERFACE"; a name without it is returned as it stands.
  auto dash = name.rfind("-INTERFACE");
  return dash == std::string::npos ? name : name.substr(0, dash);
}

void TableInterface::init(Evt*) {
  nomTable(table());
}

bool TableInterface::lireDans(const std::string& column, const Valeur& value) {
  Table main(this, nomBase(), table(), "LECTURE");
  MemoryStore& record = session().memoire("I_" + table());
  record.clear();
  // A column the table lacks fails before any read, with the record already cleared.
  if (!main.store().schema().index(column)) return false;
  // Settings tables are answered from the session's settings instead of a read of the table.
  if (tableDeReglages(table())) {
    const Row* row = session().reglages().premiere(table(), {{column, '=', value}});
    if (row == nullptr) return false;
    record.remplacerPar(*row);
    return true;
  }
  if (main.chercher(3, column, '=', value) != 0) return false;
  record.remplacerPar(main.ligne());
  return true;
}

void TableInterface::lecture(Evt* evt) {
  if (!tableDeReglages(table())) {
    Interface2::lecture(evt);
    return;
  }
  // A null event reads with an empty Valeur.
  erreurMethode(lireDans("IDENT", evt != nullptr ? evt->valeur(0) : Valeur()) ? 0 : 1, evt);
}

void TableInterface::ecriture(Evt* evt) {
  Table record(this, nomBase(), "I_" + table(), "");
  Table main(this, nomBase(), table(), "ECRITURE");
  // The identifier is parameter 0 when given and non-empty, otherwise the record's own IDENT.
  Valeur ident = evt->nbParams() > 0 ? evt->valeur(0) : record.valeur("IDENT");
  if (ident.toChaine().empty()) ident = record.valeur("IDENT");
  if (ident.toChaine().empty()) {
    erreurMethode(1, evt);
    return;
  }
  const Row& values = record.ligne();
  bool exists = main.chercher(3, "IDENT", '=', ident) == 0;
  if (!exists) main.preparer();
  const auto& columns = main.store().schema().columns();
  const auto& recordSchema = record.store().schema();
  // Only columns the record also has, and that fall within its row, are copied; on update the
  // other columns keep the found row's values.
  for (const auto& col : columns) {
    auto i = recordSchema.index(col.name);
    if (i && *i < values.values.size()) main.ecrire(col.name, values.values[*i]);
  }
  // IDENT is written last so the chosen identifier wins over any IDENT the record held.
  main.ecrire("IDENT", ident);
  int rc = exists ? main.modifier() : main.inserer();
  erreurMethode(rc == 0 ? 0 : 1, evt);
}

}  // namespace quarvo::suite
