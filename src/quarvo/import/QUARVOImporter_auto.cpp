/*
 * Runs the purchasing import unattended. "DEBUT" takes each permitted kind's path from "AFPARA".
 * "FAIRE" takes the import turn, then for each kind whose file exists it loads the file (mode
 * "M"), controls it and always generates, and deletes the file when both went without error.
 * Afterwards the rows of "IMM_ERREUR" are saved to a report named after the company and the day,
 * and are deleted once saved.
 */
#include "quarvo/import/QUARVOImporter_auto.h"

#include "host/session/Session.h"
#include "quarvo/import/ImportKinds.h"
#include "quarvo/import/TourImport.h"

namespace quarvo {

using namespace host;
using import::kSortesImport;
namespace fs = std::filesystem;

QUARVOImporter_auto::QUARVOImporter_auto(Evt* evt)
    : Traitmnt(evt),
      fichiers_{&chaine("V_FICHIER_DF"), &chaine("V_FICHIER_CF"), &chaine("V_FICHIER_BF"),
                &chaine("V_FICHIER_FF")},
      vErreur_(entier("V_ERREUR")),
      vFichier_(chaine("V_FICHIER")),
      vErreurGeneration_(entier("V_ERREUR_GENERATION")),
      immDf_(this, "VOVOVA", "IMM_PIECE_DF", ""),
      immCf_(this, "VOVOVA", "IMM_PIECE_CF", ""),
      immBf_(this, "VOVOVA", "IMM_PIECE_BF", ""),
      immFf_(this, "VOVOVA", "IMM_PIECE_FF", ""),
      immErreur_(this, "VOVOVA", "IMM_ERREUR", ""),
      afpara_(this, "VOVOVA", "AFPARA", "AFPARA1") {
  nomBase("VOVOVA");
  addBranch("DEBUT", [this](Evt* e) { debut(e); });
  addBranch("FAIRE", [this](Evt* e) { faire(e); });
}

// The report is built under the database directory, in "VOVOVA/<company>.$so/rapports". A day
// written "dd/mm/yyyy" becomes "ddmmyyyy" in the file name; a text of any other length leaves that
// part empty, giving "ierreurs_ach_.txt".
fs::path QUARVOImporter_auto::cheminRapport(const std::string& company, const Date& day) {
  std::string date = day.text();  // dd/mm/yyyy
  std::string compact =
      date.size() == 10 ? date.substr(0, 2) + date.substr(3, 2) + date.substr(6) : std::string();
  return Table::repSGBD() / "VOVOVA" / (company + ".$so") / "rapports" /
         ("ierreurs_ach_" + compact + ".txt");
}

void QUARVOImporter_auto::debut(Evt*) {
  for (size_t k = 0; k < kSortesImport.size(); ++k) {
    // Clearing first gives a non-permitted kind an empty path, which `faire` skips.
    fichiers_[k]->set("");
    if (afpara_.chercher(3, "CODE", '=', Valeur::chaine(kSortesImport[k].parametre)) != 0) continue;
    if (afpara_.valeur("PARAM1").toChaine() != "O") continue;
    // Paths are kept as written: file names are case-sensitive on this platform.
    fichiers_[k]->assign(afpara_.valeur("PARAM2"));
  }
}

void QUARVOImporter_auto::faire(Evt* evt) {
  auto tour = import::tourImport();
  // Without the turn, nothing is imported and the job ends with error 1.
  if (!tour) {
    erreurMethode(1, evt);
    sortir(nullptr, 0);
    return;
  }
  for (size_t k = 0; k < kSortesImport.size(); ++k) {
    const auto& sorte = kSortesImport[k];
    std::string chemin = fichiers_[k]->text();
    std::error_code ec;
    // A missing or unreadable file is skipped silently, where the window would refuse the
    // validation.
    if (chemin.empty() || !fs::is_regular_file(fs::path(chemin), ec)) continue;
    vErreur_.set(int64_t{0});
    EvtParamRef charge{val(sorte.staging), val(chemin), val("M"), ref(vErreur_)};
    appelerProcedure("*", "COMMUN", "INTERFACE", "IMPORT_CHARGER_TXT", &charge, -1);
    // `vErreur_` is shared by all kinds and reset for each; a failed load skips both control and
    // generation.
    if (vErreur_.entier() != 0) continue;
    EvtParamRef controle{ref(vErreur_)};
    appelerModule("", "QUARVO", sorte.controle, &controle);
    vErreurGeneration_.set(int64_t{0});
    EvtParamRef generation{ref(vErreurGeneration_)};
    appelerModule("", "QUARVO", sorte.generation, &generation);
    if (vErreur_.entier() == 0 && vErreurGeneration_.entier() == 0) fs::remove(chemin, ec);
  }

  immErreur_.effacerCriteres();
  if (immErreur_.compter() > 0) {
    // The rows the report is for: those there now, up to the highest number. Another job (an
    // imputation) may write some while the report is written: they stay for the next report.
    immErreur_.effacerCriteres();
    Valeur dernier = immErreur_.lire(4) == 0 ? immErreur_.valeur("IDENT") : Valeur::chaine("");
    vFichier_.set(cheminRapport(session().societe(), Date::today()).string());
    EvtParamVal sauve{Arg(vFichier_.value()), val("O")};
    appelerProcedure("*", "COMMUN", "INTERFACE", "IMPORT_SAUVER_ERREURS", &sauve, -1);
    // The errors leave the table only once they are safe in the report.
    if (erreurMethode() == 0) {
      immErreur_.effacerCriteres();
      immErreur_.ajouterCritere("IDENT", '-', dernier);
      immErreur_.supprimerTout();
    } else {
      // When saving fails, the rows stay in "IMM_ERREUR" for a later report and the job ends with
      // error 1.
      erreurMethode(1, evt);
    }
  }
  sortir(nullptr, 0);
}

}  // namespace quarvo
