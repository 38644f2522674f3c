/*
 * Reads and checks the two files that describe a schema before any store acts on them.
 * instructionsSql cuts schema.sql into trimmed statements, which lireTables sorts: index
 * statements pass, inserts must be guarded, and each CREATE TABLE's parenthesised list is split by
 * elementsSql into quoted column names and declared kinds. lireDerivations turns each
 * tab-separated line of derivations.tsv into a checked Derivation. groupesDerivations and
 * cleJointeSql give each store's writer shared pieces for the derivations.
 */
#include "host/table/Schema.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/UException.h"
#include "host/table/Database.h"

namespace quarvo::host {

namespace {

// Splits at every separator and keeps empty fields; getline drops a trailing empty one, so it is
// added back: "A,B," gives A, B and an empty part, while empty text gives no parts.
std::vector<std::string> decouper(const std::string& texte, char separateur) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(texte);
  while (std::getline(in, part, separateur)) parts.push_back(part);
  if (!texte.empty() && texte.back() == separateur) parts.emplace_back();
  return parts;
}

// Names reach the stores' SQL text: only what a quoted identifier of the schema may hold.
bool nomValide(const std::string& nom) {
  if (nom.empty()) return false;
  for (char c : nom) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::string lireFichier(const std::filesystem::path& chemin) {
  std::ifstream in(chemin, std::ios::binary);
  if (!in) throw UException("cannot read " + chemin.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// Inside a quote every character is copied until the same quote returns, so semicolons and "--"
// there stay in the text; a doubled quote closes and reopens at once. A comment outside quotes is
// skipped to its line end and replaced by a newline, so the words on either side stay apart.
std::vector<std::string> instructionsSql(const std::string& sql) {
  std::vector<std::string> out;
  std::string courante;
  char guillemet = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (guillemet != 0) {
      courante += c;
      if (c == guillemet) guillemet = 0;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      courante += '\n';
    } else if (c == ';') {
      out.push_back(courante);
      courante.clear();
    } else {
      if (c == '\'' || c == '"') guillemet = c;
      courante += c;
    }
  }
  // The text after the last semicolon is a statement too; blank statements are dropped below, so
  // "A; ;B;" gives only A and B.
  out.push_back(courante);
  std::vector<std::string> nonVides;
  for (auto& t : out) {
    size_t debut = t.find_first_not_of(" \t\r\n");
    if (debut == std::string::npos) continue;
    size_t fin = t.find_last_not_of(" \t\r\n");
    nonVides.push_back(t.substr(debut, fin - debut + 1));
  }
  return nonVides;
}

bool commencePar(const std::string& texte, std::string_view debut) {
  return texte.compare(0, debut.size(), debut) == 0;
}

// Starts with one empty part, so an empty list gives one empty part; the cutting comma is dropped
// and all else, leading spaces included, stays, e.g. "A" TEXT, CHECK (x IN (1,2)) gives two parts.
std::vector<std::string> elementsSql(const std::string& liste) {
  std::vector<std::string> out(1);
  int profondeur = 0;
  char guillemet = 0;
  for (char c : liste) {
    if (guillemet != 0) {
      if (c == guillemet) guillemet = 0;
    } else if (c == '\'' || c == '"') {
      guillemet = c;
    } else if (c == '(') {
      ++profondeur;
    } else if (c == ')') {
      --profondeur;
    } else if (c == ',' && profondeur == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Groups by table and name in order of first appearance; the pointers point into `derivations`,
// which must outlive the groups unchanged.
std::vector<std::vector<const Derivation*>> groupesDerivations(
    const std::vector<Derivation>& derivations) {
  std::vector<std::vector<const Derivation*>> groupes;
  for (const Derivation& d : derivations) {
    auto it = std::find_if(groupes.begin(), groupes.end(), [&](const auto& g) {
      return g.front()->table == d.table && g.front()->nom == d.nom;
    });
    if (it == groupes.end()) {
      groupes.push_back({&d});
    } else {
      it->push_back(&d);
    }
  }
  return groupes;
}

// Puts a '|' literal before each part after the first; an empty source adds only that separator,
// so sources A, B and an empty one give coalesce(NEW."A", '') || '|' || coalesce(NEW."B", '') ||
// '|'. A null column counts as empty.
std::string cleJointeSql(const Derivation& d) {
  std::string out;
  for (size_t i = 0; i < d.sources.size(); ++i) {
    if (i > 0) out += " || '|'";
    if (d.sources[i].empty()) continue;
    out += std::string(i > 0 ? " || " : "") + "coalesce(NEW.\"" + d.sources[i] + "\", '')";
  }
  return out;
}

std::vector<TableDecrite> lireTables(const std::string& schema) {
  static const std::vector<std::string> types = {
      "TEXT",      "INTEGER",           "REAL",          "DECIMAL_TEXT", "DATE_TEXT",
      "TIME_TEXT", "DECIMAL_LIST_TEXT", "DATE_LIST_TEXT"};
  std::vector<TableDecrite> out;
  // Every statement is counted, skipped ones too, so an error's number is the statement's place in
  // the script.
  int numero = 0;
  for (const std::string& instruction : instructionsSql(schema)) {
    ++numero;
    auto faute = [&](const std::string& quoi) {
      return UException("schema, statement " + std::to_string(numero) + " (" +
                        instruction.substr(0, 60) + "): " + quoi);
    };
    if (commencePar(instruction, "CREATE INDEX IF NOT EXISTS ") ||
        commencePar(instruction, "CREATE UNIQUE INDEX IF NOT EXISTS ")) {
      continue;
    }
    if (commencePar(instruction, "INSERT INTO ")) {
      if (instruction.find(" WHERE NOT EXISTS ") == std::string::npos) {
        throw faute("a row of the schema is inserted only WHERE NOT EXISTS");
      }
      continue;
    }
    static constexpr std::string_view kTable = "CREATE TABLE IF NOT EXISTS \"";
    if (!commencePar(instruction, kTable)) {
      throw faute("not a statement every store reads");
    }
    TableDecrite table;
    // The columns lie between the first parenthesis after the name and the statement's last
    // closing one, so parentheses nested in the list stay inside it.
    size_t finNom = instruction.find('"', kTable.size());
    size_t ouverture = instruction.find('(', finNom);
    size_t fermeture = instruction.rfind(')');
    if (finNom == std::string::npos || ouverture == std::string::npos ||
        fermeture == std::string::npos || fermeture < ouverture) {
      throw faute("a table's columns are not read");
    }
    table.nom = instruction.substr(kTable.size(), finNom - kTable.size());
    for (std::string element :
         elementsSql(instruction.substr(ouverture + 1, fermeture - ouverture - 1))) {
      std::istringstream mots(element);
      std::string nom, type;
      // Only the first two words are read: in "X" TEXT NOT NULL the kind is TEXT, which must match
      // a listed kind exactly, case included.
      mots >> nom >> type;
      if (nom.empty() || nom.front() != '"') continue;  // a constraint of the table
      if (nom.size() < 3 || nom.back() != '"') throw faute("column " + nom + " is not read");
      nom = nom.substr(1, nom.size() - 2);
      if (std::find(types.begin(), types.end(), type) == types.end()) {
        throw faute("column " + nom + ": no store knows the kind '" + type + "'");
      }
      table.colonnes.push_back({nom, type});
    }
    out.push_back(std::move(table));
  }
  return out;
}

std::vector<Derivation> lireDerivations(const std::string& texte) {
  std::vector<Derivation> out;
  std::istringstream in(texte);
  std::string ligne;
  // Blank and comment lines are counted too, so an error names the file's own line.
  for (int numero = 1; std::getline(in, ligne); ++numero) {
    if (ligne.empty() || ligne.front() == '#') continue;
    auto faute = [&](const std::string& quoi) {
      return UException("derivations, line " + std::to_string(numero) + ": " + quoi);
    };
    std::vector<std::string> champs = decouper(ligne, '\t');
    if (champs.size() < 4 || champs.size() > 5) {
      throw faute("expected name, table, column, rule and sources separated by tabs");
    }
    Derivation d;
    d.nom = champs[0];
    d.table = champs[1];
    d.colonne = champs[2];
    for (const std::string* nom : {&d.nom, &d.table, &d.colonne}) {
      if (!nomValide(*nom)) throw faute("'" + *nom + "' is not a name of the schema");
    }
    const std::string& regle = champs[3];
    // A trailing tab gives an empty fifth field, and decouper then gives no sources, as with four
    // fields.
    if (champs.size() == 5) d.sources = decouper(champs[4], ',');
    if (regle == "joined") {
      d.regle = Derivation::Regle::Jointe;
      if (d.sources.size() < 2) throw faute("a joined key names two sources or more");
    } else if (regle == "before") {
      d.regle = Derivation::Regle::Avant;
      if (d.sources.size() != 1) throw faute("'before' names one source");
    } else if (regle == "rowkey") {
      d.regle = Derivation::Regle::CleDeLigne;
      if (!d.sources.empty()) throw faute("'rowkey' names no source");
    } else {
      throw faute("unknown rule '" + regle + "' (joined, before, rowkey)");
    }
    // Joined sources "A,B," pass with an empty last part; "A,,B" is refused at its empty middle
    // part.
    for (size_t i = 0; i < d.sources.size(); ++i) {
      // Only a joined key's last part may be empty: it ends the key with '|'.
      bool videPermis = d.regle == Derivation::Regle::Jointe && i + 1 == d.sources.size();
      if (d.sources[i].empty() ? !videPermis : !nomValide(d.sources[i])) {
        throw faute("'" + d.sources[i] + "' is not a column name");
      }
    }
    // A repeated table and name is accepted only when both lines are joined keys.
    for (const Derivation& autre : out) {
      if (autre.table != d.table || autre.nom != d.nom) continue;
      // Applied together: one rule, and only joined keys share a name.
      if (autre.regle != d.regle || d.regle != Derivation::Regle::Jointe) {
        throw faute("'" + d.nom + "' of " + d.table + " is already the name of a rule");
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

void installerSchema(Database& db, const std::filesystem::path& dossier) {
  // Derivations are checked before the script runs, so a bad derivations file throws with the
  // database untouched, and installed after the script.
  std::vector<Derivation> derivations = lireDerivations(lireFichier(dossier / "derivations.tsv"));
  db.execScript(lireFichier(dossier / "schema.sql"));
  db.deriver(derivations);
}

}  // namespace quarvo::host
