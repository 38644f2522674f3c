// The link document worked as a controller works it: through the action interface, on a fresh
// demo database, with what reaches the link table and the budget line's figures checked after.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/FiguresCommand.h"
#include "host/automate/Registry.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"
#include "support/Audit.h"
#include "support/Ecrans.h"
#include "support/Programme.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

using host::ModeleEcran;

constexpr const char* kBudget = "0000000201";
constexpr const char* kMaconnerie = "0000000213";  // order CF26000003 buys for it
// Two lines of one service and project: order CF26000001 holds 6 units of their service.
constexpr const char* kElectricite = "0000000211";
constexpr const char* kElectricite2025 = "0000000241";

class GestionTest : public ::testing::Test {
 protected:
  ModeleEcran::Ouverture ouvrir(const std::string& line, const std::string& budget = kBudget,
                                const std::string& modes = "VMCA") {
    m_.reset();  // one model works a session at a time
    m_ = std::make_unique<ModeleEcran>(t_.session());
    return m_->appeler("QUARVO", "GESTION", {budget, line, modes});
  }
  std::string jouer(const std::string& line) { return test::jouer(*m_, line); }
  std::string champ(const std::string& field) { return test::champ(*m_, field); }
  // The rows the list shows: piece, quantity, amount.
  std::string lignes() {
    std::string out;
    if (m_->etat().fenetres.empty()) return "(closed)";
    for (const auto& row : m_->etat().fenetres.back().listes.front().lignes) {
      out += row[0] + " " + row[3] + " " + row[4] + "\n";
    }
    return out;
  }
  // The link rows of the line in the database, and its committed and realised figures.
  std::string enBase(const std::string& line = kMaconnerie) {
    std::string out;
    host::Table liens(nullptr, "VOVOVA", "QUARVO", "TEST");
    liens.effacerCriteres();
    liens.ajouterCritere("AFLBUD_IDENT", '=', host::Valeur::chaine(line));
    while (liens.lire(1) == 0) {
      out += liens.valeur("PIECE").toChaine() + " " + liens.valeur("QTE").toChaine() + " " +
             liens.valeur("HT").toChaine() + "\n";
    }
    return out + "engagé " + t_.value("AFLBUD", "VENG", "IDENT", line) + ", réalisé " +
           t_.value("AFLBUD", "VREA", "IDENT", line);
  }
  ::testing::AssertionResult propre() { return test::sansEcart(t_.session()); }
  // Another person, in another program, works the link document of `line` on the same
  // database with these actions (one per line) while this one is open: its exit code.
  int autreDocument(const std::string& line, const std::string& actions) {
    std::ofstream(t_.dir() / "autre.txt") << actions;
    int code = test::executer(t_.db().path(),
                              {"link", line, "--script", (t_.dir() / "autre.txt").string()},
                              t_.dir() / "autre.journal");
    if (code != 0) ADD_FAILURE() << test::lire(t_.dir() / "autre.journal");
    return code;
  }

  test::TestSession t_{true};
  std::unique_ptr<ModeleEcran> m_;
};

TEST_F(GestionTest, AnOrderEnteredSavedAndSavedAgainBooksItsAmountOnce) {
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  const auto& w = m_->etat().fenetres.back();
  EXPECT_EQ(w.ecran, "GESTION");
  EXPECT_EQ(w.onglet, "P1");  // a company linking orders: an empty document opens on them
  EXPECT_EQ(w.mode, "V");
  EXPECT_EQ(champ("VLIGNE_DESIG"), "Sous-traitance maçonnerie");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "refused on B_VALID_DOC: B_VALID_DOC est inactif.");

  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_EQ(jouer("cell LST 1 LST_C1 CF99999999"),
            "refused on LST_C1: [87] Aucune pièce de ce type ne porte ce numéro. | [87] Aucune "
            "pièce de ce type ne porte ce numéro.");
  EXPECT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  EXPECT_EQ(lignes(), "CF26000003 80 3600.00\n");
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");  // nothing written before the save
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(m_->etat().fenetres.back().mode, "V");
  EXPECT_EQ(enBase(), "CF26000003 80 3600.00\nengagé 3600.00, réalisé 0.00;0.00;0.00");
  EXPECT_EQ(champ("VTOT_GAPECOM"), "3600.00");
  // The budget's number is captioned by what the budget was made from (a customer's order, from
  // the label catalogue); the piece's state is a picture for the page, words on a terminal.
  std::string texte = host::enTexte(m_->etat());
  EXPECT_NE(texte.find("  VBUDGET (Commande client) = BU26-0001\n"), std::string::npos) << texte;
  EXPECT_NE(texte.find("  VETAT_PIECE (État de la pièce) = Validée, transformée en partie\n"),
            std::string::npos)
      << texte;
  EXPECT_EQ(champ("VETAT_PIECE"), "ETAT4.PNG");
  EXPECT_TRUE(propre());

  // The same piece again is refused, here as before the save.
  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_NE(jouer("cell LST 2 LST_C1 CF26000003").find("refused on LST: [88]"), std::string::npos);
  EXPECT_EQ(jouer("press B_ABAND_LIGNE"), "ok");

  // The piece changes in the purchasing module; consulting it brings the line in step, and a
  // second save withdraws and books the line once more, not twice.
  t_.sql(R"(UPDATE "GAPLCOM" SET "QTE" = 60, "HT" = '2700.00', "BRUT" = '2700.00'
            WHERE "NUMERO" LIKE '0000000403|%';
            UPDATE "GAPECOM" SET "BRUT" = '2700.00', "HT" = '2700.00', "HEURE_MAJ" = '23:59:59'
            WHERE "IDENT" = '0000000403';)");
  std::string consulte = jouer("press CONSULTER_PIECE");
  if (!m_->etat().fenetres.empty() && m_->etat().fenetres.back().ecran != "GESTION") {
    EXPECT_EQ(consulte, "ok");
    EXPECT_EQ(jouer("press FERMER"), "ok");
  }
  EXPECT_EQ(lignes(), "CF26000003 60 2700.00\n") << consulte;
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(jouer("close"), "ok");
  EXPECT_TRUE(m_->etat().fenetres.empty());
  EXPECT_EQ(enBase(), "CF26000003 60 2700.00\nengagé 2700.00, réalisé 0.00;0.00;0.00");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, QuestionNinetySevenLinksPartAllOrNothing) {
  t_.sql(R"(UPDATE "AFLBUD" SET "QBUD" = 50 WHERE "IDENT" = '0000000213')");
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_EQ(jouer("cell LST 1 LST_C1 CF26000003"),
            "ok | dialog Choix: Pointer seulement la quantité disponible Pointer la totalité de "
            "la pièce Revenir à la saisie");
  EXPECT_EQ(jouer("answer 3").rfind("refused", 0), 0u);  // back: nothing linked
  EXPECT_EQ(lignes(), " 0 0.00\n");
  jouer("cell LST 1 LST_C1 CF26000003");
  EXPECT_EQ(jouer("answer 1"), "ok");  // part: what is free, the amount in proportion
  EXPECT_EQ(lignes(), "CF26000003 50 2250.00\n");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(enBase(), "CF26000003 50 2250.00\nengagé 2250.00, réalisé 0.00;0.00;0.00");
  // Consulting an unchanged piece asks nothing and changes nothing: the line's own quantity is
  // not counted against it.
  std::string consulte = jouer("press CONSULTER_PIECE");
  if (!m_->etat().fenetres.empty() && m_->etat().fenetres.back().ecran != "GESTION") {
    jouer("press FERMER");
  }
  EXPECT_FALSE(m_->etat().dialogue);
  EXPECT_EQ(m_->etat().fenetres.back().mode, "V");
  // Deleted and typed again: all of it this time.
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  EXPECT_EQ(jouer("new LST"), "ok");
  jouer("cell LST 1 LST_C1 CF26000003");
  EXPECT_EQ(jouer("answer Pointer la totalité de la pièce"), "ok");
  EXPECT_EQ(lignes(), "CF26000003 80 3600.00\n");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(enBase(), "CF26000003 80 3600.00\nengagé 3600.00, réalisé 0.00;0.00;0.00");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, AnInvoiceWithinTheBudgetedQuantityAsksNothingBesideTheOrdersLinked) {
  // 100 hours budgeted, the order's 80 linked: the invoice's 40 are weighed against the
  // invoices linked, none yet, not against the orders.
  t_.sql(R"(UPDATE "AFLBUD" SET "QBUD" = 100 WHERE "IDENT" = '0000000213')");
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
  ASSERT_EQ(jouer("tab P3"), "ok");
  EXPECT_EQ(jouer("new LST"), "ok");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 FF26000002"), "ok");
  EXPECT_EQ(lignes(), "FF26000002 40 1764.00\n");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(enBase(),
            "CF26000003 80 3600.00\nFF26000002 40 1764.00\n"
            "engagé 3600.00, réalisé 1764.00;1764.00;1764.00");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, DeletingThenAbandoningChangesNothing) {
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  jouer("cell LST 1 LST_C1 CF26000003");
  ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
  std::string avant = enBase();
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  EXPECT_EQ(lignes(), "");
  EXPECT_EQ(m_->etat().fenetres.back().mode, "M");
  EXPECT_EQ(jouer("tab P3"), "refused on P3: La fenêtre a refusé tab P3.");  // save first
  EXPECT_EQ(jouer("close"), "ok | dialog Question: Oui Non Annuler");
  EXPECT_EQ(jouer("answer Non"), "ok");
  EXPECT_TRUE(m_->etat().fenetres.empty());
  EXPECT_EQ(enBase(), avant);
  EXPECT_TRUE(propre());

  // The link's time pointing goes only with a deletion that is saved: one abandoned before
  // another change is saved keeps it.
  std::string lien = t_.value("QUARVO", "IDENT", "AFLBUD_IDENT", kMaconnerie);
  t_.sql("INSERT INTO \"AFPFST\" (\"IDENT\", \"QUARVO_IDENT\", \"QTE\") VALUES ('0000000991', '" +
         lien + "', 7)");
  auto pointages = [this, &lien] { return t_.value("AFPFST", "QTE", "QUARVO_IDENT", lien); };
  ASSERT_EQ(pointages(), "7");
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  jouer("tab P3");
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 FF26000002"), "ok");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(pointages(), "7");
  EXPECT_EQ(jouer("tab P1"), "ok");
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(pointages(), "<none>");
}

TEST_F(GestionTest, ASaveWritesItsOwnChangesAndKeepsWhatOthersSavedMeanwhile) {
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  // Meanwhile someone else links the invoice to the same line.
  ASSERT_EQ(autreDocument(kMaconnerie,
                          "tab P3\nnew LST\ncell LST 1 LST_C1 FF26000002\n"
                          "press B_VALID_DOC\n"),
            0);
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(enBase(),  // in key order: the other's row was numbered first
            "FF26000002 40 1764.00\nCF26000003 80 3600.00\n"
            "engagé 3600.00, réalisé 1764.00;1764.00;1764.00");
  EXPECT_TRUE(propre());
  // Saved again after a deletion here: only the deleted row goes.
  EXPECT_EQ(lignes(), "CF26000003 80 3600.00\n");
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_EQ(enBase(), "FF26000002 40 1764.00\nengagé 0.00, réalisé 1764.00;1764.00;1764.00");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, ASaveWhoseLinesChangedMeanwhileWritesNothingAndKeepsTheChangesOnScreen) {
  const std::string refus =
      "refused on B_VALID_DOC: Enregistrement refusé, les lignes ont changé "
      "depuis la lecture du document : ";
  const std::string fin =
      ". Rien n'a été enregistré ; le document garde vos modifications, abandonnez-les pour "
      "relire les lignes telles qu'elles sont.";
  auto refusSeul = [](std::string transcript) {
    return transcript.substr(0, transcript.find(" | "));
  };

  // The same piece saved here by another document while it was being entered.
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  ASSERT_EQ(
      autreDocument(kMaconnerie, "new LST\ncell LST 1 LST_C1 CF26000003\npress B_VALID_DOC\n"), 0);
  EXPECT_EQ(refusSeul(jouer("press B_VALID_DOC")),
            refus +
                "la pièce CF26000003 a été liée à cette ligne par un autre utilisateur ou "
                "traitement depuis sa saisie ici" +
                fin);
  EXPECT_TRUE(m_->etat().fenetres.back().nonEnregistre);
  EXPECT_EQ(lignes(), "CF26000003 80 3600.00\n");  // the person's line, still to deal with
  EXPECT_EQ(enBase(), "CF26000003 80 3600.00\nengagé 3600.00, réalisé 0.00;0.00;0.00");
  EXPECT_TRUE(propre());
  // Abandoning reads the line as it is: the other's link, once.
  EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  EXPECT_FALSE(m_->etat().fenetres.back().nonEnregistre);
  EXPECT_EQ(lignes(), "CF26000003 80 3600.00\n");

  // A line deleted here that another removed meanwhile; the piece typed again beside it is not
  // written either: the save is whole or nothing.
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  ASSERT_EQ(autreDocument(kMaconnerie, "delete LST 1\npress B_VALID_DOC\n"), 0);
  EXPECT_EQ(refusSeul(jouer("press B_VALID_DOC")),
            refus +
                "la pièce CF26000003, supprimée ici, a été retirée par un autre utilisateur ou "
                "traitement" +
                fin);
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");
  EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  EXPECT_EQ(lignes(), "");
  EXPECT_TRUE(propre());

  // A piece entered on two lines of one service at once: the second save would link it beyond
  // its quantity.
  ASSERT_EQ(ouvrir(kElectricite), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000001"), "ok");
  EXPECT_EQ(lignes(), "CF26000001 6 1350.00\n");
  ASSERT_EQ(
      autreDocument(kElectricite2025, "new LST\ncell LST 1 LST_C1 CF26000001\npress B_VALID_DOC\n"),
      0);
  EXPECT_EQ(refusSeul(jouer("press B_VALID_DOC")),
            refus +
                "la pièce CF26000001 n'a plus que 0 (0.00) de libre pour ce service, d'autres "
                "lignes en tenant 6 (1350.00) depuis sa saisie : elle en lierait 6 (1350.00)" +
                fin);
  EXPECT_EQ(enBase(kElectricite), "engagé 0.00, réalisé 0.00;0.00;0.00");
  // Entered again now, the piece has nothing left for this line.
  EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000001"), "ok");
  EXPECT_EQ(lignes(), "CF26000001 0 0.00\n");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_TRUE(propre());  // the audit also names a piece linked beyond its quantity
}

TEST_F(GestionTest, NothingIsWrittenWithoutASaveThePersonAskedFor) {
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  EXPECT_EQ(jouer("close"), "ok | dialog Question: Oui Non Annuler");
  EXPECT_EQ(jouer("answer Annuler"), "ok");
  ASSERT_EQ(m_->etat().fenetres.size(), 1u);
  EXPECT_TRUE(m_->etat().fenetres.back().nonEnregistre);
  // Asked again, not answered for the person.
  EXPECT_EQ(jouer("close"), "ok | dialog Question: Oui Non Annuler");
  EXPECT_EQ(jouer("answer 3"), "ok");
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");
  // The end of the session drops the changes and says which window held them.
  EXPECT_EQ(m_->fermerTout(),
            std::vector<std::string>{"Pièces d'achat rattachées à la ligne budgétaire"});
  EXPECT_TRUE(m_->etat().fenetres.empty());
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");

  // A question left pending at the end gets its last button; the changes go the same way.
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  jouer("cell LST 1 LST_C1 CF26000003");
  EXPECT_EQ(jouer("close"), "ok | dialog Question: Oui Non Annuler");
  EXPECT_EQ(m_->fermerTout().size(), 1u);
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");

  // A saved document closes at the end of the session as a person closes it: nothing to say.
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  jouer("cell LST 1 LST_C1 CF26000003");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_TRUE(m_->fermerTout().empty());
  EXPECT_EQ(enBase(), "CF26000003 80 3600.00\nengagé 3600.00, réalisé 0.00;0.00;0.00");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, ATransformedOrderAddsItsReceiptOnceOnTheReceiptsTab) {
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  jouer("cell LST 1 LST_C1 CF26000003");
  ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
  // The company's month is then long over: the receipt made today falls after it, and is added
  // all the same, made as it is from a piece of this line.
  t_.sql(R"(UPDATE "AFSOCI" SET "MOIS_ANNEE" = '012026')");
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(jouer("press VALIDER_PIECE"), "refused on VALIDER_PIECE: VALIDER_PIECE est inactif.");
  auto receptions = [] {
    host::Table bl(nullptr, "GESCOM", "GAPEBL", "TEST");
    bl.effacerCriteres();
    return bl.compter();
  };
  int64_t avant = receptions();
  // Not confirmed: nothing is transformed, nothing added.
  EXPECT_EQ(jouer("press TRANSFORMER_BR"), "ok | dialog Question: Oui Non");
  EXPECT_EQ(jouer("answer Non"), "ok");
  EXPECT_EQ(m_->etat().fenetres.back().onglet, "P1");
  EXPECT_EQ(receptions(), avant);
  EXPECT_EQ(jouer("press TRANSFORMER_BR"), "ok | dialog Question: Oui Non");
  std::string ajout = jouer("answer Oui");
  EXPECT_EQ(ajout, "ok");
  EXPECT_EQ(m_->etat().fenetres.back().onglet, "P2");
  std::string recues = lignes();
  ASSERT_EQ(std::count(recues.begin(), recues.end(), '\n'), 1) << recues;
  EXPECT_EQ(recues.rfind("BR", 0), 0u) << recues;
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_TRUE(propre());
  // The order has nothing left to receive: a second transformation adds nothing.
  ASSERT_EQ(jouer("tab P1"), "ok");
  jouer("press TRANSFORMER_BR");
  if (m_->etat().dialogue) jouer("answer Oui");
  EXPECT_EQ(jouer("tab P2"), "ok");
  EXPECT_EQ(lignes(), recues);
  EXPECT_EQ(receptions(), avant + 1);
  EXPECT_EQ(jouer("close"), "ok");
}

TEST_F(GestionTest, APieceThatTakesItsLineToAHigherLevelIsSaidSoAndTheStopRefusesAnOverrun) {
  // Masonry line 213 budgets 9,000.00; order CF26000003 is 3,600.00 of it: 40 %.
  const std::pair<const char*, const char*> niveaux[] = {
      {"30, 45, 60", "attention"}, {"30, 35, 60", "critique"}, {"30, 35, 39", "dépassement"}};
  for (const auto& [seuils, niveau] : niveaux) {
    SCOPED_TRACE(seuils);
    t_.sql(std::string("DELETE FROM \"QUARVO_SEUILS\"; INSERT INTO \"QUARVO_SEUILS\" (\"IDENT\", "
                       "\"ATTENTION\", \"CRITIQUE\", \"DEPASSE\") VALUES ('DEMO', ") +
           seuils + ")");
    ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
    jouer("new LST");
    EXPECT_EQ(jouer("cell LST 1 LST_C1 CF26000003"),
              std::string("ok | [120] La ligne budgétaire 0000000213 passe au niveau ") + niveau +
                  " avec cette pièce : consommé 3600.00 pour un budget de 9000.00, solde "
                  "5400.00.");
    EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  }
  // Below the first threshold: nothing said.
  t_.sql(R"(DELETE FROM "QUARVO_SEUILS")");
  ASSERT_EQ(ouvrir(kMaconnerie), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  EXPECT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
  // The stop switched on meanwhile: the save, checking again, refuses the overrun.
  t_.sql(R"(INSERT INTO "QUARVO_SEUILS" ("IDENT", "ATTENTION", "CRITIQUE", "DEPASSE", "ARRET")
            VALUES ('DEMO', 10, 20, 30, 'O'))");
  std::string refus = jouer("press B_VALID_DOC");
  EXPECT_NE(refus.find("la pièce CF26000003 ferait dépasser son budget à la ligne : consommé "
                       "3600.00 pour un budget de 9000.00 (plus de 30 %), et la société refuse "
                       "les dépassements"),
            std::string::npos)
      << refus;
  EXPECT_EQ(enBase(), "engagé 0.00, réalisé 0.00;0.00;0.00");
  // On entry, with the stop on: refused, and nothing added.
  EXPECT_EQ(jouer("press B_ABAND_DOC"), "ok");
  EXPECT_EQ(jouer("new LST"), "ok");
  std::string entree = jouer("cell LST 1 LST_C1 CF26000003");
  EXPECT_EQ(entree.rfind("refused on LST: [121] La ligne budgétaire 0000000213 dépasserait son "
                         "budget avec cette pièce : consommé 3600.00",
                         0),
            0u)
      << entree;
  EXPECT_EQ(lignes(), " 0 0.00\n");
  // A credit note lowers a line: never refused, even on a line past its threshold.
  t_.sql(R"(UPDATE "QUARVO_SEUILS" SET "ATTENTION" = 0, "CRITIQUE" = 0, "DEPASSE" = 0)");
  ASSERT_EQ(ouvrir(kElectricite), ModeleEcran::Ouverture::Ouverte);
  jouer("new LST");
  std::string commande = jouer("cell LST 1 LST_C1 CF26000001");
  EXPECT_EQ(commande.rfind("refused on ", 0), 0u) << commande;
  EXPECT_NE(commande.find(": [121] La ligne budgétaire 0000000211 dépasserait"), std::string::npos)
      << commande;
  jouer("press B_ABAND_LIGNE");
  ASSERT_EQ(jouer("tab P3"), "ok");
  jouer("new LST");
  EXPECT_EQ(jouer("cell LST 1 LST_C1 AV26000001"), "ok");
  EXPECT_EQ(jouer("press B_VALID_DOC"), "ok");
  EXPECT_TRUE(propre());
}

TEST_F(GestionTest, AHandMadeBudgetsNumberIsCaptionedAsABudgetNumber) {
  ASSERT_EQ(ouvrir("0000000221", "0000000202"), ModeleEcran::Ouverture::Ouverte);
  std::string texte = host::enTexte(m_->etat());
  EXPECT_NE(texte.find("  VBUDGET (N° de budget) = MANUEL\n"), std::string::npos) << texte;
}

TEST_F(GestionTest, ADocumentOnALineOfAnotherBudgetRefusesToOpen) {
  EXPECT_EQ(ouvrir(kMaconnerie, "0000000202"), ModeleEcran::Ouverture::Refusee);
  ASSERT_FALSE(m_->etat().messages.empty());
  EXPECT_EQ(m_->etat().messages.back().rfind("[17] La ligne budgétaire 0000000213", 0), 0u);
  EXPECT_EQ(ouvrir("0000009999"), ModeleEcran::Ouverture::Refusee);
  // Without the right to create lines, a new line is refused.
  ASSERT_EQ(ouvrir(kMaconnerie, kBudget, "V"), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(jouer("new LST"),
            "refused on LST: Ce document ne permet pas la création de lignes. | Ce document ne "
            "permet pas la création de lignes.");
}

TEST(RegistrationTest, TheModulesTwentyFiveAutomataComeFirstInTheirUnitsOrder) {
  // The module's, as the program lists them (the tests register automata of their own).
  std::vector<std::string> names;
  for (const auto& n : host::Registry::instance().names()) {
    if (n.rfind("QUARVO-", 0) == 0 || n.rfind("TEST-", 0) != 0) names.push_back(n);
  }
  ASSERT_GE(names.size(), 25u);
  std::vector<std::string> premiers(names.begin(), names.begin() + 25);
  EXPECT_EQ(premiers, (std::vector<std::string>{"QUARVO-ANALYSER",
                                                "QUARVO-ANNULER1",
                                                "QUARVO-ANNULER",
                                                "QUARVO-EXISTE_CHAINAGE_AVAL",
                                                "QUARVO-GESTION",
                                                "QUARVO-EXPETAT1",
                                                "QUARVO-IMPETAT1",
                                                "QUARVO-SELETAT1",
                                                "QUARVO-IMPORTER",
                                                "QUARVO-IMPORTER_AUTO",
                                                "QUARVO-IMPORT_CONTROLER_BF",
                                                "QUARVO-IMPORT_CONTROLER_CF",
                                                "QUARVO-IMPORT_CONTROLER_DF",
                                                "QUARVO-IMPORT_CONTROLER_FF",
                                                "QUARVO-IMPORT_GENERER_BF",
                                                "QUARVO-IMPORT_GENERER_CF",
                                                "QUARVO-IMPORT_GENERER_DF",
                                                "QUARVO-IMPORT_GENERER_FF",
                                                "QUARVO-SOLDER",
                                                "QUARVO-IMPUTER1",
                                                "QUARVO-IMPUTER",
                                                "QUARVO-IMPUTER_AUTO",
                                                "QUARVO-IMPUTER_PIECES",
                                                "QUARVO-POINTER_PIECES",
                                                "QUARVO-INTERFACE"}));
}

}  // namespace
}  // namespace quarvo
