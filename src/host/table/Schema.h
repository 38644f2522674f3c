// The schema of a database, described once for every store.
//
// Two files of the data folder describe it: schema.sql, the tables and indexes in the SQL every
// store reads (each column's declared kind, see ColKind), and derivations.tsv, the values the
// database itself derives from other columns of a row (keys built from columns, a budget taken
// from a line's number, a staging row's identifier from its row key), so that rows another
// program writes get them too. Each store writes the derivations in its own dialect
// (Database::deriver). Plain values, owned by the caller.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarvo::host {

class Database;

struct Derivation {
  enum class Regle {
    Jointe,     // the sources joined by '|' (an empty name: an empty part)
    Avant,      // the part of the one source before its first '|'
    CleDeLigne  // the row's key as ten digits, when the column is empty on insert
  };
  std::string nom;  // rules of one table with the same name are applied together
  std::string table;
  std::string colonne;
  Regle regle = Regle::Jointe;
  std::vector<std::string> sources;
};

// A table as schema.sql creates it: its columns in order, each with its declared kind.
struct TableDecrite {
  struct Colonne {
    std::string nom;
    std::string type;  // as declared: TEXT, INTEGER, REAL, DECIMAL_TEXT, DATE_TEXT, ...
  };
  std::string nom;
  std::vector<Colonne> colonnes;
};

// Reads schema.sql: the tables it creates, in order. Throws UException naming the statement
// that is not of the SQL every store reads (CREATE TABLE and CREATE [UNIQUE] INDEX with IF NOT
// EXISTS, INSERT ... WHERE NOT EXISTS) or the column whose kind no store knows.
std::vector<TableDecrite> lireTables(const std::string& schema);

// Reads derivations.tsv. Throws UException naming the line that does not read.
std::vector<Derivation> lireDerivations(const std::string& texte);

// What the stores' writers of the schema share:
// the statements of a script without its comments, cut at the semicolons outside quotes, trimmed;
std::vector<std::string> instructionsSql(const std::string& sql);
// the parts of a list, cut at the commas outside parentheses and quotes;
std::vector<std::string> elementsSql(const std::string& liste);
// the rules of one table and name, in the order they come (each group is applied together);
std::vector<std::vector<const Derivation*>> groupesDerivations(
    const std::vector<Derivation>& derivations);
// a joined key's value from the row being written (NEW), in the SQL both dialects share.
std::string cleJointeSql(const Derivation& d);

// Installs the schema of `dossier` (schema.sql, derivations.tsv) in `db`: tables, indexes and
// derivations that are missing are made, what exists is left as it is. Throws UException.
void installerSchema(Database& db, const std::filesystem::path& dossier);

}  // namespace quarvo::host
