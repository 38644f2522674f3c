/*
 * Writes one exported sheet, either as delimited text or as a one-sheet .xlsx workbook, and ouvrir
 * picks the writer from the file's extension. Callers give the header once, then the rows in
 * order, then any column colours (used only by a workbook), and finally fermer. Both writers fill
 * a temporary file beside the target, after creating the target's folder. fermer renames that file
 * over the target only when everything was written; otherwise it deletes the file and returns the
 * reason.
 */
#include "host/report/Classeur.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "host/Texte.h"
#include "host/TexteTabule.h"

namespace quarvo::host::report {

namespace fs = std::filesystem;

namespace {

// The target's full name plus ".part": "out/suivi.txt" gives "out/suivi.txt.part", in the same
// folder as the target.
fs::path temporaire(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".part";
  return tmp;
}

// Errors are ignored here: a folder that cannot be made shows up later as a file that cannot be
// written, and fermer reports that.
void preparerDossier(const fs::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
}

// The rename replaces any file already at the target. If it fails, the temporary file is deleted
// so that nothing partial is left behind.
bool mettreEnPlace(const fs::path& tmp, const fs::path& file, std::string& error) {
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) {
    error = "impossible d'écrire " + file.string() + " : " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// Text exchange file: one line per row, cells joined by the separator. A cell never carries
// the separator or a line break, which would shift the columns of the reader.
class ClasseurTexte : public Classeur {
 public:
  // With append, the existing target is first copied into the temporary file, and the stream
  // writes at its end. appended_ is set only when that file already holds bytes, so a missing or
  // empty target still gets its header.
  ClasseurTexte(fs::path file, FormatEchange format, bool append)
      : file_(std::move(file)), tmp_(temporaire(file_)), format_(std::move(format)) {
    preparerDossier(file_);
    std::error_code ec;
    if (append && fs::exists(file_, ec))
      fs::copy_file(file_, tmp_, fs::copy_options::overwrite_existing, ec);
    out_.open(tmp_, append ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    appended_ = append && fs::file_size(tmp_, ec) > 0;
  }
  void entete(const std::vector<std::string>& names) override {
    if (appended_) return;  // the existing file has its header already
    // The names become string values, so the header goes through the same formatting and quoting
    // as the data rows.
    std::vector<Valeur> cells;
    for (const auto& n : names) cells.push_back(Valeur::chaine(n));
    std::vector<const Valeur*> refs;
    for (const auto& c : cells) refs.push_back(&c);
    ligne(refs);
  }
  void ligne(const std::vector<const Valeur*>& cells) override {
    // A one-character separator follows the exchange format's quoting rule; a longer one is
    // taken as the column boundary and tabs decide the quoting.
    char sep = format_.separateur.size() == 1 ? format_.separateur[0] : '\t';
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += format_.separateur;
      line += celluleTsv(texteCellule(*cells[i], format_), sep);
    }
    // Example: separator ";" and cells A, B give "A;B". Every line ends with CRLF, since the
    // stream is binary.
    out_ << line << "\r\n";
  }
  bool fermer(std::string& error) override {
    out_.close();
    // Closing flushes the stream. Its state then also shows a file that never opened, a failed
    // write or a failed close.
    if (!out_) {
      error = "impossible d'écrire " + file_.string();
      std::error_code ec;
      fs::remove(tmp_, ec);
      return false;
    }
    return mettreEnPlace(tmp_, file_, error);
  }

 private:
  fs::path file_;
  fs::path tmp_;
  FormatEchange format_;
  std::ofstream out_;
  bool appended_ = false;
};

// A real workbook, one sheet.
class ClasseurXlsx : public Classeur {
 public:
  // The workbook's temporary name adds ".xlsx" after ".part": "suivi.xlsx" gives
  // "suivi.xlsx.part.xlsx". If the workbook cannot be created, the pointers stay null, entete and
  // ligne do nothing, and fermer reports the failure.
  explicit ClasseurXlsx(fs::path file) : file_(std::move(file)), tmp_(temporaire(file_)) {
    tmp_ += ".xlsx";
    preparerDossier(file_);
    // Rows are written in order and flushed as they go, so a large export keeps little memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(tmp_.c_str(), &options);
    if (workbook_ == nullptr) return;
    sheet_ = workbook_add_worksheet(workbook_, "Suivi");
    header_ = workbook_add_format(workbook_);
    format_set_bold(header_);
    format_set_bg_color(header_, 0xDCE6F1);
    format_set_bottom(header_, LXW_BORDER_THIN);
    amount_ = workbook_add_format(workbook_);
    format_set_num_format(amount_, "#,##0.00");
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "dd/mm/yyyy");
  }
  // A workbook is still open here only when fermer never closed it. It is closed to release it,
  // and its temporary file is deleted.
  ~ClasseurXlsx() override {
    if (workbook_ != nullptr) {
      workbook_close(workbook_);
      std::error_code ec;
      fs::remove(tmp_, ec);
    }
  }
  // premiere_ marks the first row below the header for colorier. The frozen pane keeps the header
  // in view while scrolling.
  void entete(const std::vector<std::string>& names) override {
    if (sheet_ == nullptr) return;
    for (size_t c = 0; c < names.size(); ++c) {
      worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(c), names[c].c_str(), header_);
      largeur(c, names[c].size());
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    ++row_;
    premiere_ = row_;
  }
  // A cell is written according to its kind, and an empty date or string leaves it blank. Only
  // amounts, dates and strings widen their column; a 7-character amount asks for a width of 10.
  void ligne(const std::vector<const Valeur*>& cells) override {
    if (sheet_ == nullptr) return;
    for (size_t c = 0; c < cells.size(); ++c) {
      auto col = static_cast<lxw_col_t>(c);
      const Valeur& v = *cells[c];
      switch (v.kind()) {
        case Kind::Monnaie:
          worksheet_write_number(sheet_, row_, col, v.asMonnaie().toDouble(), amount_);
          largeur(c, v.asMonnaie().text().size() + 3);
          break;
        case Kind::Entier:
          worksheet_write_number(sheet_, row_, col, static_cast<double>(v.asEntier()), nullptr);
          break;
        case Kind::Double:
        case Kind::Simple:
          worksheet_write_number(sheet_, row_, col,
                                 v.kind() == Kind::Double ? v.asDouble() : v.asSimple(), nullptr);
          break;
        case Kind::Date: {
          const Date& d = v.asDate();
          if (d.empty()) break;
          lxw_datetime dt{d.year(), static_cast<int>(d.month()), static_cast<int>(d.day()), 0, 0,
                          0.0};
          worksheet_write_datetime(sheet_, row_, col, &dt, date_);
          largeur(c, 10);
          break;
        }
        case Kind::Chaine:
          if (!v.asChaine().empty()) {
            worksheet_write_string(sheet_, row_, col, v.asChaine().c_str(), nullptr);
            largeur(c, nombreCaracteres(v.asChaine()));
          }
          break;
      }
    }
    ++row_;
  }
  // The rules are only stored here, because their row range is known only at fermer.
  void couleurs(size_t colonne, std::vector<std::pair<std::string, uint32_t>> couleurs) override {
    couleurs_.push_back({colonne, std::move(couleurs)});
  }
  // Colours and widths must be set before workbook_close writes the file. Each column gets its
  // widest content plus 2, capped at 60: a width of 10 becomes 12, and anything past 58 becomes
  // 60.
  bool fermer(std::string& error) override {
    if (workbook_ == nullptr) {
      error = "impossible de créer " + file_.string();
      return false;
    }
    colorier();
    for (size_t c = 0; c < widths_.size(); ++c) {
      double w = std::min<double>(60, static_cast<double>(widths_[c]) + 2);
      worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w,
                           nullptr);
    }
    lxw_error rc = workbook_close(workbook_);
    // Nulling the pointer keeps the destructor from closing the workbook a second time.
    workbook_ = nullptr;
    if (rc != LXW_NO_ERROR) {
      error = "impossible d'écrire " + file_.string() + " : " + lxw_strerror(rc);
      std::error_code ec;
      fs::remove(tmp_, ec);
      return false;
    }
    return mettreEnPlace(tmp_, file_, error);
  }

 private:
  // The conditional formats of the coloured columns, over the rows written below the header.
  void colorier() {
    if (row_ <= premiere_) return;
    for (const auto& [colonne, regles] : couleurs_) {
      auto col = static_cast<lxw_col_t>(colonne);
      for (const auto& [texte, couleur] : regles) {
        lxw_format* fond = workbook_add_format(workbook_);
        format_set_bg_color(fond, couleur);
        // The quotes make the rule compare the cell with text. Each colour gets its own background
        // format.
        std::string critere = "\"" + texte + "\"";
        lxw_conditional_format regle{};
        regle.type = LXW_CONDITIONAL_TYPE_CELL;
        regle.criteria = LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
        regle.value_string = critere.data();
        regle.format = fond;
        // Example: a header at row 0 and three data rows give rows 1 to 3.
        worksheet_conditional_format_range(sheet_, premiere_, col, row_ - 1, col, &regle);
      }
    }
  }
  // A column seen for the first time starts at 8, and each later value can only widen it.
  void largeur(size_t c, size_t w) {
    if (widths_.size() <= c) widths_.resize(c + 1, 8);
    widths_[c] = std::max(widths_[c], w);
  }

  fs::path file_;
  fs::path tmp_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* header_ = nullptr;
  lxw_format* amount_ = nullptr;
  lxw_format* date_ = nullptr;
  lxw_row_t row_ = 0;
  lxw_row_t premiere_ = 0;  // the first row of data, below the header
  std::vector<size_t> widths_;
  std::vector<std::pair<size_t, std::vector<std::pair<std::string, uint32_t>>>> couleurs_;
};

}  // namespace

// Only the extension counts, in any case: "Rapport.XLSX" is a workbook, while "a.xlsx.txt" is
// text.
bool Classeur::estXlsx(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".xlsx";
}

std::unique_ptr<Classeur> Classeur::ouvrir(const fs::path& file, const FormatEchange& format,
                                           bool append) {
  if (estXlsx(file)) return std::make_unique<ClasseurXlsx>(file);
  return std::make_unique<ClasseurTexte>(file, format, append);
}

// Amounts are rounded to two decimals. Dates are ISO text for "yyyy-mm-dd" and the date's own text
// otherwise. Every other kind uses its string conversion.
std::string texteCellule(const Valeur& v, const FormatEchange& format) {
  std::string text;
  switch (v.kind()) {
    case Kind::Monnaie:
      text = valeurArrondie(v.asMonnaie(), 2, '=').text();
      break;
    case Kind::Date:
      text = format.formatDate == "yyyy-mm-dd" ? v.asDate().iso() : v.asDate().text();
      break;
    default:
      text = v.toChaine();
      break;
  }
  return text;
}

}  // namespace quarvo::host::report
