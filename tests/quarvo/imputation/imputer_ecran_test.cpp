// The imputation selection and a piece's detail, worked as a controller works them: through the
// action interface on a fresh demo database, with the links and figures checked after.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "app/FiguresCommand.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"
#include "support/Audit.h"
#include "support/Ecrans.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

using host::ModeleEcran;

class ImputerEcranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two more budget lines of the electrical material in the 2026 budget of AFF001: a line of
    // order CF26000001 may then be spread over three.
    copierLigne("0000000216", "0000000201|6");
    copierLigne("0000000217", "0000000201|7");
    m_ = std::make_unique<ModeleEcran>(t_.session());
    ASSERT_EQ(m_->ouvrir("QUARVO-IMPUTER"), ModeleEcran::Ouverture::Ouverte);
  }
  void copierLigne(const std::string& ident, const std::string& numero) {
    host::Table source(nullptr, "VOVOVA", "AFLBUD", "TEST");
    ASSERT_EQ(source.chercher(3, "IDENT", '=', host::Valeur::chaine("0000000211")), 0);
    host::Table copie(nullptr, "VOVOVA", "AFLBUD", "TEST_COPIE");
    copie.preparer();
    for (const auto& c : source.store().schema().columns()) {
      copie.ecrire(c.name, source.valeur(c.name));
    }
    copie.ecrire("IDENT", host::Valeur::chaine(ident));
    copie.ecrire("NUMERO", host::Valeur::chaine(numero));
    ASSERT_EQ(copie.inserer(), 0);
  }
  std::string jouer(const std::string& line) { return test::jouer(*m_, line); }
  // The proposal: the selection typed in, the pointing confirmed.
  void proposer(const std::string& type = "C", const std::string& affaire = "AFF001") {
    ASSERT_EQ(jouer("set VTYPE_PIECE " + type), "ok");
    ASSERT_EQ(jouer("set VAFFA_TOUTES U"), "ok");
    ASSERT_EQ(jouer("set VAFFA_CODE " + affaire), "ok");
    ASSERT_EQ(jouer("press AVANCER").find("dialog Question"), 5u);
    ASSERT_EQ(jouer("answer Oui"), "ok");
  }
  // The row of the list that shows piece `numero`.
  size_t rang(const std::string& numero) {
    const auto& w = m_->etat().fenetres.back();
    for (const auto& l : w.listes) {
      if (l.nom != "LST") continue;
      for (size_t i = 0; i < l.lignes.size(); ++i) {
        if (l.lignes[i][1] == numero) return i + 1;
      }
    }
    return 0;
  }
  std::string liens(const std::string& piece) {
    std::string out;
    host::Table t(nullptr, "VOVOVA", "QUARVO", "TEST");
    t.effacerCriteres();
    t.ajouterCritere("PIECE", '=', host::Valeur::chaine(piece));
    while (t.lire(1) == 0) {
      out += t.valeur("AFLBUD_IDENT").toChaine() + " " + t.valeur("QTE").toChaine() + " " +
             t.valeur("HT").toChaine() + "\n";
    }
    return out;
  }
  // The quantities the allocation table holds for one piece line ("<lines table>|<IDENT>").
  std::string reparti(const std::string& ligne) {
    std::string out;
    host::Table t(nullptr, "VOVOVA", "M_VAPPR", "TEST");
    t.effacerCriteres();
    t.ajouterCritere("IDENT", '=', host::Valeur::chaine(ligne));
    while (t.lire(1) == 0) out += t.valeur("QTE").toChaine() + " ";
    return out;
  }
  // The quantity column of the detail's allocations.
  std::string affiche() {
    std::string out;
    for (const auto& l : m_->etat().fenetres.back().listes.back().lignes) out += l[4] + " ";
    return out;
  }
  ::testing::AssertionResult propre() { return test::sansEcart(t_.session()); }

  test::TestSession t_{true};
  std::unique_ptr<ModeleEcran> m_;
};

TEST_F(ImputerEcranTest, TheExplanationShownIsTheTextForTheCompanysOption) {
  // The demo company links pieces not yet validated ("OPTION8").
  EXPECT_EQ(test::champ(*m_, "VEXPLICATIONS")
                .rfind("Imputation des pièces d'achat (pièces non validées acceptées)\n\n", 0),
            0u);
  EXPECT_EQ(jouer("close"), "ok");
  t_.sql("UPDATE \"AFSOCI\" SET \"OPTION8\" = 'N'");
  ASSERT_EQ(m_->ouvrir("QUARVO-IMPUTER"), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(test::champ(*m_, "VEXPLICATIONS").rfind("Imputation des pièces d'achat\n\n1. ", 0), 0u);
}

TEST_F(ImputerEcranTest, APieceSplitOverThreeBudgetLinesIsLinkedAsSplit) {
  // The tabs move only with the buttons: the pointing is never skipped.
  EXPECT_EQ(jouer("tab P3"), "refused on ONGLET: ONGLET est inactif.");
  // The seven period buttons: the fourth is the month before the company's current one.
  EXPECT_EQ(jouer("press BORNE4"), "ok");
  EXPECT_EQ(test::champ(*m_, "VDATEMIN") + "-" + test::champ(*m_, "VDATEMAX"),
            "01/11/2026-30/11/2026");
  EXPECT_EQ(jouer("press BORNE6"), "ok");  // the calendar year
  EXPECT_EQ(test::champ(*m_, "VDATEMIN"), "01/01/2026");
  EXPECT_EQ(jouer("set VDATEMAX"),
            "refused on VDATEMAX: [65] La date de fin de période est obligatoire. | [65] La date "
            "de fin de période est obligatoire.");
  proposer();
  size_t r = rang("CF26000001");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(jouer("select LST " + std::to_string(r)), "ok");
  EXPECT_EQ(test::champ(*m_, "VPIECE"), "BC CF26000001");
  EXPECT_EQ(jouer("press GERER_IMPUTATION"), "ok");
  ASSERT_EQ(m_->etat().fenetres.back().ecran, "IMPUTER1");
  EXPECT_EQ(m_->etat().fenetres.back().titre,
            "Imputation de la commande fournisseur n° CF26000001");
  // While the detail is open, the selection does not take actions.
  host::Action valider = *host::lireAction("press VALID");
  valider.fenetre = "IMPUTER";
  EXPECT_FALSE(m_->agir(valider));
  const auto& allocations = m_->etat().fenetres.back().listes.back();
  ASSERT_EQ(allocations.lignes.size(), 3u);
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 -1").rfind("refused on LSTV_C5", 0), 0u);  // opposite sign
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 2.4"), "ok");
  EXPECT_EQ(jouer("cell LSTV 2 LSTV_C5 1.2"), "ok");
  EXPECT_EQ(jouer("press VALID").rfind("refused on LSTV: [116]", 0), 0u);  // 3.6 of 4
  EXPECT_EQ(jouer("cell LSTV 3 LSTV_C5 0.4"), "ok");
  EXPECT_EQ(test::champ(*m_, "V_TOT_QTE"), "4");
  EXPECT_EQ(jouer("press VALID"), "ok");
  ASSERT_EQ(m_->etat().fenetres.back().ecran, "IMPUTER");
  // Split, the piece is no longer in error; the controller ticks it for imputation.
  EXPECT_EQ(m_->etat().fenetres.back().listes.front().lignes[r - 1][5], "0");
  EXPECT_EQ(jouer("cell LST " + std::to_string(r) + " LST_C5 O"), "ok");
  EXPECT_EQ(jouer("press VALID"), "ok | dialog Question: Oui Non");
  EXPECT_EQ(jouer("answer Oui"), "ok");
  EXPECT_EQ(liens("CF26000001"),
            "0000000211 4.4 1062.00\n0000000216 1.2 216.00\n0000000217 0.4 72.00\n");
  EXPECT_TRUE(propre());
  // Only leaving is left: validating again writes nothing more.
  EXPECT_EQ(jouer("press VALID"), "refused on VALID: VALID est inactif.");
  EXPECT_EQ(jouer("press TERMINE"), "ok");
  EXPECT_TRUE(m_->etat().fenetres.empty());
}

TEST_F(ImputerEcranTest, AnUnbalancedPieceIsNotLinkedAndAbandonPutsAllocationsBack) {
  proposer();
  size_t r = rang("CF26000001");
  jouer("select LST " + std::to_string(r));
  // Abandoned: the allocations are put back as they were accepted.
  jouer("press GERER_IMPUTATION");
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 1"), "ok");
  EXPECT_EQ(jouer("close"), "ok");
  jouer("press GERER_IMPUTATION");
  EXPECT_EQ(m_->etat().fenetres.back().listes.back().lignes[0][4], "4");
  // The first line left unbalanced while the second is current: the piece is in error.
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 1"), "ok");
  EXPECT_EQ(jouer("select LST 2"), "ok");
  std::string valide = jouer("press VALID");
  EXPECT_NE(valide.find("[117]"), std::string::npos) << valide;
  ASSERT_EQ(m_->etat().fenetres.back().ecran, "IMPUTER");
  const auto& liste = m_->etat().fenetres.back().listes.front();
  EXPECT_EQ(liste.lignes[r - 1][4], "N");
  EXPECT_EQ(liste.lignes[r - 1][5], "1");
  // A piece in error cannot be ticked again; the column takes only O and N.
  EXPECT_NE(jouer("cell LST " + std::to_string(r) + " LST_C5 O").find("[118]"), std::string::npos);
  EXPECT_EQ(jouer("cell LST " + std::to_string(r) + " LST_C5 X").rfind("refused", 0), 0u);
  jouer("press VALID");
  EXPECT_EQ(jouer("answer 1"), "ok");
  EXPECT_EQ(liens("CF26000001"), "");
  EXPECT_NE(liens("CF26000003"), "");
  EXPECT_TRUE(propre());
}

TEST_F(ImputerEcranTest, APieceSoundAtThePointingLeftUnbalancedInItsDetailIsNotLinked) {
  // An order of two lines, both for one budget line: the pointing finds nothing wrong with it.
  proposer("C", "AFF002");
  size_t r = rang("CF26000002");
  ASSERT_NE(r, 0u);
  auto coche = [this, r] {
    const auto& ligne = m_->etat().fenetres.back().listes.front().lignes[r - 1];
    return ligne[4] + " " + ligne[5];
  };
  ASSERT_EQ(coche(), "O 0");  // ticked for imputation, no error
  jouer("select LST " + std::to_string(r));
  ASSERT_EQ(jouer("press GERER_IMPUTATION"), "ok");
  // 6 of the 10 tubes allocated, then the second line made current and the piece confirmed.
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 6"), "ok");
  EXPECT_EQ(jouer("select LST 2"), "ok");
  std::string valide = jouer("press VALID");
  EXPECT_NE(valide.find("[117]"), std::string::npos) << valide;
  ASSERT_EQ(m_->etat().fenetres.back().ecran, "IMPUTER");
  EXPECT_EQ(coche(), "N 1");
  jouer("press VALID");
  EXPECT_EQ(jouer("answer Oui"), "ok");
  EXPECT_EQ(liens("CF26000002"), "");
  EXPECT_TRUE(propre());
}

TEST_F(ImputerEcranTest, AnAllocationAgainstItsLinesSignIsRefusedAndUndone) {
  proposer("F");
  auto ouvrirDetail = [this](const std::string& piece) {
    size_t r = rang(piece);
    ASSERT_NE(r, 0u) << piece;
    jouer("select LST " + std::to_string(r));
    ASSERT_EQ(jouer("press GERER_IMPUTATION"), "ok");
  };
  // The credit note's line takes back one switchboard: -1, all of it on the first line.
  ouvrirDetail("AV26000001");
  ASSERT_EQ(affiche(), "-1 0 0 ");
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 1"),
            "refused on LSTV_C5: Une répartition doit être du signe de la quantité de la ligne "
            "(-1). | Une répartition doit être du signe de la quantité de la ligne (-1).");
  EXPECT_EQ(affiche(), "-1 0 0 ");
  EXPECT_EQ(reparti("GAPLFAC|0000000613"), "-1 0 0 ");
  EXPECT_EQ(jouer("close"), "ok");
  // An invoice's line takes nothing back.
  ouvrirDetail("FF26000001");
  ASSERT_EQ(affiche(), "4 0 0 ");
  EXPECT_EQ(jouer("cell LSTV 2 LSTV_C5 -1").rfind("refused on LSTV_C5: Une répartition", 0), 0u);
  EXPECT_EQ(affiche(), "4 0 0 ");
  EXPECT_EQ(reparti("GAPLFAC|0000000611"), "4 0 0 ");
}

TEST_F(ImputerEcranTest, TheProposalListsOrdersFirstAndADetailNamesItsFirstLine) {
  t_.sql(R"(INSERT INTO "QUARVO_SEUILS" ("IDENT", "ATTENTION", "CRITIQUE", "DEPASSE")
            VALUES ('DEMO', 10, 30, 40))");
  proposer("T");
  std::string genres;
  for (const auto& row : m_->etat().fenetres.back().listes.front().lignes) {
    if (genres.empty() || genres.substr(genres.rfind(' ') + 1) != row[0]) genres += " " + row[0];
  }
  EXPECT_EQ(genres, " GAPECOM GAPEBL GAPEFAC");
  // Its last column says which pieces would take a budget line high (thresholds 10, 30, 40 %).
  const auto& liste = m_->etat().fenetres.back().listes.front().lignes;
  EXPECT_EQ(liste[rang("CF26000003") - 1][6], "critical");  // 40 % of the masonry line
  EXPECT_EQ(liste[rang("CF26000001") - 1][6], "");          // 22.5 %: only attention
  // A piece's detail names the budget line of the allocation shown first, before any is chosen.
  jouer("select LST " + std::to_string(rang("CF26000003")));
  ASSERT_EQ(jouer("press GERER_IMPUTATION"), "ok");
  EXPECT_EQ(test::champ(*m_, "V_DESIG"), "2) Sous-traitance maçonnerie");
}

TEST_F(ImputerEcranTest, ChoicesNotImputedAreChangesTheEndOfTheSessionDropsAndNames) {
  auto nonEnregistre = [this] { return m_->etat().fenetres.back().nonEnregistre; };
  auto rouvrir = [this] {
    m_.reset();
    m_ = std::make_unique<ModeleEcran>(t_.session());
    ASSERT_EQ(m_->ouvrir("QUARVO-IMPUTER"), ModeleEcran::Ouverture::Ouverte);
  };
  proposer();
  EXPECT_FALSE(nonEnregistre());  // a proposal only looked at holds no change
  size_t r = rang("CF26000001");
  jouer("select LST " + std::to_string(r));
  jouer("press GERER_IMPUTATION");
  EXPECT_EQ(jouer("cell LSTV 1 LSTV_C5 1"), "ok");
  EXPECT_TRUE(nonEnregistre());
  // Ended there: the split not confirmed goes, and the selection holds nothing else.
  EXPECT_EQ(m_->fermerTout(),
            std::vector<std::string>{"Imputation de la commande fournisseur n° CF26000001"});
  EXPECT_TRUE(m_->etat().fenetres.empty());
  EXPECT_EQ(liens("CF26000001"), "");

  // A split confirmed, or a piece unticked, waits for the imputation in the selection.
  rouvrir();
  proposer();
  jouer("select LST " + std::to_string(r));
  jouer("press GERER_IMPUTATION");
  jouer("cell LSTV 1 LSTV_C5 3");
  jouer("cell LSTV 2 LSTV_C5 1");
  ASSERT_EQ(jouer("press VALID"), "ok");
  EXPECT_TRUE(nonEnregistre());
  EXPECT_EQ(m_->fermerTout(), std::vector<std::string>{"Imputation des pièces d'achat"});
  EXPECT_EQ(liens("CF26000001"), "");
  rouvrir();
  proposer();
  std::string cf3 = std::to_string(rang("CF26000003"));
  EXPECT_EQ(jouer("cell LST " + cf3 + " LST_C5 N"), "ok");
  EXPECT_TRUE(nonEnregistre());
  EXPECT_EQ(jouer("cell LST " + cf3 + " LST_C5 O"), "ok");
  // Imputed, nothing is left waiting.
  jouer("press VALID");
  EXPECT_EQ(jouer("answer Oui"), "ok");
  EXPECT_FALSE(nonEnregistre());
  EXPECT_EQ(m_->fermerTout(), std::vector<std::string>{});
  EXPECT_NE(liens("CF26000003"), "");
}

TEST_F(ImputerEcranTest, TheErrorListExportsForASpreadsheetAndTheDetailNeedsItsPiece) {
  // The pointing's waiting box goes by live, piece after piece.
  std::vector<std::string> vus;
  m_->suivreProgression([&vus](const std::optional<host::EtatProgression>& p) {
    if (p && p->total > 0)
      vus.push_back(p->titre + " " + std::to_string(p->fait) + "/" + std::to_string(p->total));
  });
  proposer();
  ASSERT_FALSE(vus.empty());
  EXPECT_EQ(vus.back(), "Traitement de la table GAPECOM 4/4");
  EXPECT_FALSE(m_->etat().progression);  // closed once the pointing ended
  t_.sql(R"(INSERT INTO "IMM_ERREUR" ("IDENT", "COMPOSANT", "CODE", "DESIG", "CMT")
            VALUES ('0000000901', 'GAPECOM', 'CF26000009', '=SOMME(A1:A9)', 'Montant ; 12,5'))");
  ASSERT_EQ(jouer("press AVANCER"), "ok");
  ASSERT_EQ(jouer("press RECULER"), "ok");  // back from P3: the lists are redrawn, not pointed
  EXPECT_EQ(jouer("press EXPORTER_LISTE_CSV"), "ok | dialog Exporter la liste:");
  auto file = t_.dir() / "erreurs.csv";
  EXPECT_EQ(jouer("answer " + file.string()), "ok");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Erreur;Table;Pièce;Désignation;Commentaire\n"
            "0000000901;GAPECOM;CF26000009;'=SOMME(A1:A9);\"Montant ; 12,5\"\n");
  m_.reset();
  ModeleEcran autre(t_.session());
  EXPECT_EQ(autre.ouvrir("QUARVO-IMPUTER1", {"GAPECOM|0000009999"}),
            ModeleEcran::Ouverture::Refusee);
}

}  // namespace
}  // namespace quarvo
