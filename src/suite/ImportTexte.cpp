/*
 * Loads a tab-separated text file into an "IMM_" staging table and records its faults in
 * "IMM_ERREUR". LecteurTexte::suivante turns bytes into records. It brings each line to UTF-8,
 * reading a line that is not valid UTF-8 as Windows-1252, and it rejects binary content. charger
 * maps the header to the table's columns and checks the required ones. It then fills the table in
 * one transaction, which commits only when no line was refused. A refused load writes its faults
 * through ecrireErreurs, numbered after the last fault; the COMMUN labels load, list and save
 * those faults.
 */
#include "suite/ImportTexte.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>

#include "host/Texte.h"
#include "host/TexteTabule.h"
#include "host/table/Table.h"
#include "host/value/Identifiant.h"

namespace quarvo::suite {

using namespace host;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Text decoding

bool valideUtf8(const std::string& text) {
  // Each code point is rebuilt from its bytes so that the range checks below can run. For example,
  // C3 A9 gives 0x03<<6 | 0x29 = 0xE9, which is accepted, while C0 80 gives 0, an overlong
  // two-byte form, which is refused.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A stray continuation byte (10xxxxxx) or a lead byte 11111xxx ends up here.
      return false;
    }
    // A sequence cut short by the end of the text is invalid, and no byte past the buffer is read.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return false;
    }
    i += len;
  }
  return true;
}

namespace {

// Writes at most three bytes, so it covers only code points below 0x10000. For example, byte 0xE9
// becomes C3 A9.
void ajouterUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code points of Windows-1252 bytes 0x80..0x9F (0xFFFD where the code page has none).
constexpr uint32_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

}  // namespace

// Each byte becomes one code point. ASCII bytes are kept as they are, 0x80..0x9F go through
// kCp1252, and 0xA0..0xFF keep their own value as a Latin-1 code point. The reserve is only a
// guess at the growth.
std::string depuisWindows1252(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c < 0xA0) {
      ajouterUtf8(out, kCp1252[c - 0x80]);
    } else {
      ajouterUtf8(out, c);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Line reader

bool LecteurTexte::suivante(std::vector<std::string>& cellules, std::string& defaut) {
  // Both outputs are cleared first. A true return with a non-empty defaut means a faulty line to
  // report, not a record.
  cellules.clear();
  defaut.clear();
  std::string enregistrement;  // a record spans several lines while a quoted cell is open
  size_t debut = 0;
  // Once binary content has been seen, binaire_ stays set and every later call returns false at
  // once, so a caller's loop stops after that one fault.
  while (!binaire_) {
    std::string line;
    bool tropLongue = false;
    bool lu = false;
    std::streambuf* buf = in_.rdbuf();
    // Reads byte by byte from the stream buffer, so a line longer than kLigneMax is consumed up to
    // its newline without being kept.
    while (true) {
      int c = buf->sbumpc();
      if (c == std::char_traits<char>::eof()) break;
      lu = true;
      if (c == '\n') break;
      if (line.size() < kLigneMax) {
        line += static_cast<char>(c);
      } else {
        tropLongue = true;  // the rest of the line is read and dropped
      }
    }
    if (!lu) {
      // Reaching end of file with no record begun is the normal end.
      if (debut == 0) return false;
      // The file ends inside a quoted cell: the record is what was read.
      decouperTsv(enregistrement, cellules);
      ligne_ = debut;
      return true;
    }
    ++lues_;
    // A CRLF line is accepted by dropping its final carriage return; a carriage return anywhere
    // else counts as a control character below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // These three leading bytes are removed only on the file's first physical line, before the
    // control-character and UTF-8 checks see them.
    if (lues_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // The limit bounds the whole record, so a quoted cell spread over many lines cannot grow
    // without end. The fault is reported at the record's first line, the partial record is
    // dropped, and the next call starts at the following line.
    if (tropLongue || enregistrement.size() + line.size() > kLigneMax) {
      ligne_ = debut != 0 ? debut : lues_;
      defaut = "ligne de plus de " + std::to_string(kLigneMax) + " caractères";
      return true;
    }
    for (char ch : line) {
      auto c = static_cast<unsigned char>(ch);
      // Tab separates cells; any other byte below 0x20, such as a lone carriage return or a NUL,
      // marks the file as not text.
      if (c < 0x20 && ch != '\t') {
        binaire_ = true;
        ligne_ = lues_;
        defaut = "contenu binaire (caractère de contrôle " + std::to_string(c) +
                 ") : ce n'est pas un fichier texte";
        return true;
      }
    }
    // The encoding is decided per line, each line taken as a whole, so a file that mixes both
    // encodings is still read.
    if (!valideUtf8(line)) line = depuisWindows1252(line);
    if (debut == 0) {
      // Blank lines between records are skipped; a blank line inside an open record is kept as
      // part of it.
      if (sansBlancs(line).empty()) continue;
      debut = lues_;
      enregistrement = std::move(line);
    } else {
      enregistrement += '\n';
      enregistrement += line;
    }
    if (decouperTsv(enregistrement, cellules)) {
      ligne_ = debut;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

std::string majuscules(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string apercu(const std::string& value) {
  return host::apercu(value, 40);
}

// The columns without which a piece cannot be generated: its number, date and supplier, and
// each line's article, quantity and price. Only the purchase staging tables have any.
std::vector<const char*> colonnesRequises(const std::string& table) {
  // Any table not named IMM_PIECE_... still needs NUMERO_DOC.
  if (table.rfind("IMM_PIECE_", 0) != 0) return {"NUMERO_DOC"};
  return {"NUMERO_DOC", "DATE_CREATION", "FOURNISSEUR", "ARTICLE", "QTE", "PUHT"};
}

std::string attendu(ColKind kind) {
  switch (kind) {
    case ColKind::Date:
      return "date jj/mm/aaaa attendue";
    case ColKind::Integer:
      return "nombre entier attendu";
    case ColKind::Real:
    case ColKind::Decimal:
      return "nombre attendu (virgule ou point décimal)";
    default:
      return "valeur refusée";
  }
}

void ecrireErreurs(Session& session, const std::string& table, const fs::path& fichier,
                   const std::vector<ErreurChargement>& erreurs) {
  // The faults are committed in a transaction of their own. On the load's fault path this runs
  // after the load's transaction has rolled back, so the faults are kept.
  Transaction tx(session.db());
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "ERREURS");
  // One number is read, then incremented in memory for each fault: five faults written after fault
  // 7 get 8 to 12.
  std::string next = ImportTexte::prochainNumeroErreur(session);
  int64_t n = 0;
  std::from_chars(next.data(), next.data() + next.size(), n);
  // Only the file's name is shown, or the whole path when it has no name part, e.g. a path ending
  // in a separator.
  std::string nom = fichier.filename().string();
  if (nom.empty()) nom = fichier.string();
  for (const auto& e : erreurs) {
    err.preparer();
    err.ecrire("IDENT", Valeur::chaine(identifiant(n++)));
    err.ecrire("COMPOSANT", Valeur::chaine(table));
    err.ecrire("CODE", Valeur::chaine(e.piece));
    err.ecrire("DESIG", Valeur::chaine(e.ligne == 0 ? "Fichier " + nom
                                                    : "Fichier " + nom + ", ligne " +
                                                          std::to_string(e.ligne)));
    // CMT joins the parts it has. For example, column QTE, value abc and motif "nombre entier
    // attendu" give: colonne QTE, valeur "abc" : nombre entier attendu. With neither a column nor
    // a value, CMT is the motif alone.
    std::string cmt;
    if (!e.colonne.empty()) cmt = "colonne " + e.colonne;
    if (!e.valeur.empty() || !e.colonne.empty()) {
      cmt += (cmt.empty() ? "" : ", ") + std::string("valeur \"") + apercu(e.valeur) + "\"";
    }
    cmt += (cmt.empty() ? "" : " : ") + e.motif;
    err.ecrire("CMT", Valeur::chaine(cmt));
    err.inserer();
  }
  tx.commit();
}

}  // namespace

std::string ImportTexte::prochainNumeroErreur(Session& session) {
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "ERREURS_NUMERO");
  err.effacerCriteres();
  int64_t last = 0;
  // With criteria cleared, the IDENT of the row that lire(4) yields is parsed as a number. When
  // there is no row, or the IDENT is not a number, numbering starts at 1.
  if (err.lire(4) == 0) {
    std::string ident = err.valeur("IDENT").toChaine();
    std::from_chars(ident.data(), ident.data() + ident.size(), last);
  }
  (void)session;
  return identifiant(last + 1);
}

ResultatChargement ImportTexte::charger(Session& session, const std::string& table,
                                        const fs::path& fichier) {
  ResultatChargement r;
  // Every early refusal goes through here. The fault is recorded, the result is marked as not
  // loaded with no lines, and the faults are written to IMM_ERREUR.
  auto refuser = [&](ErreurChargement e) {
    r.erreurs.push_back(std::move(e));
    r.charge = false;
    r.lignes = 0;
    ecrireErreurs(session, table, fichier, r.erreurs);
    return r;
  };

  // Only a stored table whose name starts with IMM_, and that is not a session memory name, yields
  // a store; any other name is refused as unknown.
  TableStore* store = table.rfind("IMM_", 0) == 0 && !Session::isMemoryName(table)
                          ? session.db().store(table)
                          : nullptr;
  if (store == nullptr) {
    return refuser({0, "", table, "table d'import inconnue", ""});
  }
  std::error_code ec;
  // With the error code passed, fs::exists and fs::is_regular_file do not throw; a path that
  // cannot be checked counts as missing.
  if (fichier.empty() || !fs::exists(fichier, ec)) {
    return refuser({0, "", fichier.string(), "fichier introuvable", ""});
  }
  if (!fs::is_regular_file(fichier, ec)) {
    return refuser({0, "", fichier.string(), "ce n'est pas un fichier", ""});
  }
  // The file is opened in binary, so the reader sees carriage returns and decides the encoding
  // itself.
  std::ifstream in(fichier, std::ios::binary);
  if (!in) return refuser({0, "", fichier.string(), "fichier illisible", ""});

  LecteurTexte lecteur(in);
  std::vector<std::string> cells;
  std::string defaut;
  // The first record is the header: it must exist and have no fault.
  if (!lecteur.suivante(cells, defaut)) {
    return refuser({0, "", "", "fichier vide : la première ligne doit nommer les colonnes", ""});
  }
  if (!defaut.empty()) return refuser({lecteur.ligne(), "", "", defaut, ""});

  // Header: staging column names.
  const TableSchema& schema = store->schema();
  std::vector<size_t> colonnes;
  std::set<std::string> vues;
  size_t colPiece = SIZE_MAX;
  // The header's faults are bounded like the lines': past kErreursMax, they are only counted.
  size_t fautesEntete = 0;
  auto fauteEntete = [&](ErreurChargement e) {
    if (fautesEntete++ < kErreursMax) r.erreurs.push_back(std::move(e));
  };
  // Header names are upper-cased and matched to the schema, so colonnes[k] becomes the schema
  // index of the file's k-th cell. IDENT and LIGNE_FICHIER are refused because the loader writes
  // them itself.
  for (const auto& raw : cells) {
    std::string name = majuscules(raw);
    auto i = schema.index(name);
    if (!i || name == "IDENT" || name == "LIGNE_FICHIER") {
      fauteEntete({1, apercu(name), "", "colonne inconnue de la table " + table, ""});
      continue;
    }
    if (!vues.insert(name).second) {
      fauteEntete({1, name, "", "colonne nommée deux fois", ""});
      continue;
    }
    // colPiece counts accepted columns only. It matches the cell position because any refused
    // header column ends the load before a single line is read.
    if (name == "NUMERO_DOC") colPiece = colonnes.size();
    colonnes.push_back(*i);
  }
  // Past the bound, the count of the remaining faults is added to the last kept fault: 23 faults
  // with a bound of 20 would add "(et 3 autres colonnes refusées)".
  if (fautesEntete > kErreursMax) {
    r.erreurs.back().motif +=
        " (et " + std::to_string(fautesEntete - kErreursMax) + " autres colonnes refusées)";
  }
  // Required columns are checked only when every named column was accepted, so a misspelt column
  // is not reported twice, as unknown and as absent.
  if (r.erreurs.empty()) {
    for (const char* requise : colonnesRequises(table)) {
      if (vues.count(requise) == 0) {
        r.erreurs.push_back(
            {1, requise, "", "colonne absente : la première ligne doit la nommer", ""});
      }
    }
  }
  if (!r.erreurs.empty()) {
    ecrireErreurs(session, table, fichier, r.erreurs);
    return r;
  }

  size_t lignes = 0;
  {
    Transaction tx(session.db());
    Table staging(nullptr, "VOVOVA", table, "CHARGEMENT");
    staging.effacerCriteres();
    // The staging table is emptied inside the transaction, so a failed load gets its previous
    // content back on rollback.
    staging.supprimerTout();
    // Line faults are kept up to kErreursMax, and the reading loop stops once that many are held.
    auto noter = [&](ErreurChargement e) {
      if (r.erreurs.size() < kErreursMax) r.erreurs.push_back(std::move(e));
    };
    // The rows go in bulk; one the database refuses is named by its line and piece.
    const std::optional<size_t> colLigne = schema.index("LIGNE_FICHIER");
    const std::optional<size_t> colNumero =
        colPiece < colonnes.size() ? std::optional<size_t>(colonnes[colPiece]) : std::nullopt;
    // Called for each row the bulk load refuses. It rebuilds the fault from the row itself: the
    // file line from LIGNE_FICHIER, and the piece from NUMERO_DOC when the file has that column.
    staging.commencerChargement([&](size_t, const Row& row) {
      noter({static_cast<size_t>(colLigne ? row.values[*colLigne].asEntier() : 0), "", "",
             "ligne refusée par la base de données",
             colNumero ? row.values[*colNumero].toChaine() : std::string()});
    });
    while (r.erreurs.size() < kErreursMax && lecteur.suivante(cells, defaut)) {
      size_t no = lecteur.ligne();
      if (!defaut.empty()) {
        noter({no, "", "", defaut, ""});
        continue;
      }
      // The piece is taken before the width check, so a line with the wrong number of cells is
      // still filed under its document number when it has one.
      std::string piece = colPiece < cells.size() ? cells[colPiece] : std::string();
      // For example, 5 cells under a 6-column header give "5 valeurs pour 6 colonnes".
      if (cells.size() != colonnes.size()) {
        noter({no, "", "",
               std::to_string(cells.size()) + " valeurs pour " + std::to_string(colonnes.size()) +
                   " colonnes",
               piece});
        continue;
      }
      staging.preparer();
      bool saine = true;
      for (size_t k = 0; k < cells.size(); ++k) {
        const ColumnInfo& col = schema.columns()[colonnes[k]];
        // Each cell is written as text and converted by the table. A refusal names the column, the
        // value and the expected kind, and the rest of the line is still checked, so every bad
        // cell is reported.
        if (!staging.ecrire(col.name, Valeur::chaine(cells[k]))) {
          noter({no, col.name, cells[k], attendu(col.kind), piece});
          saine = false;
        }
      }
      staging.ecrire("LIGNE_FICHIER", Valeur::entier(static_cast<int64_t>(no)));
      // Numbered here in file order (the table was just emptied), rather than by the table's
      // trigger, which would write every row a second time.
      staging.ecrire("IDENT", Valeur::chaine(identifiant(lignes + 1)));
      // After the first fault nothing more is inserted, but the remaining lines are still checked
      // so one load reports up to the bound; the transaction then rolls back.
      if (saine && r.erreurs.empty()) {
        staging.inserer();
        ++lignes;
      }
    }
    // The bulk load is ended first, so its refused rows reach noter before the fault count is
    // judged.
    staging.terminerChargement();
    // Reaching the bound means some lines were left unread, and the last fault says so.
    if (r.erreurs.size() >= kErreursMax) {
      r.erreurs.back().motif += " (trop d'erreurs : lecture arrêtée)";
    }
    // Only a load without faults commits. r.lignes is the number of inserted lines, which is also
    // the highest IDENT given.
    if (r.erreurs.empty()) {
      tx.commit();
      r.charge = true;
      r.lignes = lignes;
      return r;
    }
  }  // the transaction rolls back: the staging table is as it was
  ecrireErreurs(session, table, fichier, r.erreurs);
  return r;
}

// ---------------------------------------------------------------------------------------------
// "COMMUN" labels

void ImportTexte::chargerTxt(Automate& commun, Evt* evt) {
  Field& flag = commun.entier("P_ERREUR_CHARGEMENT");
  evt->param(3, flag, 1);
  // A load that does not finish (the database refused it) is no load: the caller's flag says
  // so until the load has said otherwise.
  flag.set(int64_t{1});
  // Parameter 0 is the staging table and parameter 1 the file's path; the flag becomes 0 only
  // after a complete load.
  std::string table = evt->valeur(0).toChaine();
  std::string path = evt->valeur(1).toChaine();
  ResultatChargement r = charger(commun.session(), table, fs::path(path));
  flag.set(int64_t{r.charge ? 0 : 1});
  commun.erreurMethode(r.charge ? 0 : 1, evt);
}

void ImportTexte::consulterErreurs(Automate& commun, Evt* evt) {
  // One aligned table: its heading, then the first kAfficheMax rows, then their count.
  std::vector<std::vector<std::string>> rows{{"IDENT", "COMPOSANT", "CODE", "DESIG", "CMT"}};
  size_t total = 0;
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "CONSULTATION");
  err.effacerCriteres();
  err.ouvrir();
  // Every fault row is counted, but only the first kAfficheMax are kept for display.
  while (err.lire(1) == 0) {
    if (++total > kAfficheMax) continue;
    rows.push_back({err.valeur("IDENT").toChaine(), err.valeur("COMPOSANT").toChaine(),
                    err.valeur("CODE").toChaine(), err.valeur("DESIG").toChaine(),
                    err.valeur("CMT").toChaine()});
  }
  std::string text = total == 0 ? "Aucune erreur." : tableauAligne(rows);
  // The table's trailing newline is dropped so the count line follows directly.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (total > kAfficheMax) {
    text += "\n… et " + std::to_string(total - kAfficheMax) + " autres erreurs.";
  }
  commun.BoiteDialogue("Liste des erreurs d'import", text, 1, {"$1~OK"});
  commun.erreurMethode(0, evt);
}

void ImportTexte::sauverErreurs(Automate& commun, Evt* evt) {
  fs::path path(evt->valeur(0).toChaine());
  // A parameter 1 of "O" appends; any other value rewrites the file.
  bool ajout = evt->valeur(1).toChaine() == "O";
  std::error_code ec;
  if (path.empty()) {
    commun.erreurMethode(1, evt);
    return;
  }
  // A folder that cannot be made is not reported here; the open below fails instead.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // The heading line is written only to a new, empty or rewritten file, so appending keeps a
  // single heading.
  bool nouveau = !ajout || !fs::exists(path, ec) || fs::file_size(path, ec) == 0;
  std::ofstream out(path, std::ios::binary | (ajout ? std::ios::app : std::ios::trunc));
  if (!out) {
    commun.erreurMethode(1, evt);
    return;
  }
  if (nouveau) out << "IDENT\tCOMPOSANT\tCODE\tDESIG\tCMT\n";
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "SAUVEGARDE");
  err.effacerCriteres();
  err.ouvrir();
  while (err.lire(1) == 0) {
    out << enregistrementTsv({err.valeur("IDENT").toChaine(), err.valeur("COMPOSANT").toChaine(),
                              err.valeur("CODE").toChaine(), err.valeur("DESIG").toChaine(),
                              err.valeur("CMT").toChaine()})
        << '\n';
  }
  out.flush();
  // The result reflects any write error seen up to the flush.
  commun.erreurMethode(out.good() ? 0 : 1, evt);
}

}  // namespace quarvo::suite
