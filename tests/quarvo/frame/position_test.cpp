// A line's position: what it has consumed, counting each purchase once whatever pieces the
// purchase went through, and the level that says how close it runs to its budget.
#include "quarvo/frame/Position.h"

#include <gtest/gtest.h>

#include <map>

namespace quarvo {
namespace {

using frame::LienPosition;
using frame::Niveau;
using host::Monnaie;

Monnaie m(const char* text) {
  return *Monnaie::parse(text);
}

// A chaining: each piece, the pieces carried forward from it.
struct Chaine {
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> aval;
  frame::PiecesAval f() const {
    return [this](const std::string& composant, const std::string& ident) {
      auto it = aval.find(composant + "|" + ident);
      return it == aval.end() ? std::vector<std::pair<std::string, std::string>>{} : it->second;
    };
  }
};

std::string consomme(const std::vector<LienPosition>& liens, const Chaine& c) {
  return frame::consomme(liens, c.f()).text();
}

TEST(PositionTest, EachPurchaseCountsOnceWhateverPiecesItWentThrough) {
  Chaine c;
  c.aval["GAPECOM|O1"] = {{"GAPEBL", "R1"}};
  c.aval["GAPEBL|R1"] = {{"GAPEFAC", "F1"}};
  LienPosition commande{"GAPECOM", "O1", m("3600")};
  LienPosition reception{"GAPEBL", "R1", m("3600")};
  LienPosition facture{"GAPEFAC", "F1", m("3600")};
  // Order, receipt, invoice: one purchase.
  EXPECT_EQ(consomme({commande, reception, facture}, c), "3600.00");
  EXPECT_EQ(consomme({commande, reception}, c), "3600.00");
  // Partly received: the received part once, the open part once.
  EXPECT_EQ(consomme({commande, {"GAPEBL", "R1", m("1000")}}, c), "3600.00");
  // Invoiced dearer than ordered: what it finally cost.
  EXPECT_EQ(consomme({commande, reception, {"GAPEFAC", "F1", m("3700")}}, c), "3700.00");
  // Carried forward onto another line only: not taken off this one.
  EXPECT_EQ(consomme({commande}, c), "3600.00");
  // An invoice or a receipt without an order counts; a credit note lowers the line.
  EXPECT_EQ(consomme({{"GAPEFAC", "F9", m("500")}, {"GAPEBL", "R9", m("200")}}, c), "700.00");
  EXPECT_EQ(consomme({commande, reception, facture, {"GAPEFAC", "A1", m("-315")}}, c), "3285.00");
  // What each link counts, for a reader adding it up.
  auto parts = frame::partsConsommees({commande, {"GAPEBL", "R1", m("1000")}}, c.f());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].text(), "2600.00");
  EXPECT_EQ(parts[1].text(), "1000.00");
}

TEST(PositionTest, LevelsAtTheirThresholdsAndWithoutABudget) {
  frame::Seuils s;  // 80, 95, 100
  auto niveau = [&s](const char* budget, const char* consomme) {
    return frame::nomNiveau(frame::position(m(budget), m(consomme), s).niveau);
  };
  EXPECT_STREQ(niveau("1000", "799.99"), "ok");
  EXPECT_STREQ(niveau("1000", "800"), "attention");
  EXPECT_STREQ(niveau("1000", "950"), "critical");
  EXPECT_STREQ(niveau("1000", "1000"), "critical");  // at the budget: not over it
  EXPECT_STREQ(niveau("1000", "1000.01"), "overrun");
  EXPECT_STREQ(niveau("1000", "-50"), "ok");  // credit notes only
  // Nothing budgeted: 0 % while nothing is consumed, overrun as soon as something is.
  frame::Position vide = frame::position(Monnaie(), Monnaie(), s);
  EXPECT_EQ(vide.pourcentage, 0.0);
  EXPECT_EQ(vide.niveau, Niveau::Ok);
  frame::Position depasse = frame::position(Monnaie(), m("10"), s);
  EXPECT_FALSE(depasse.pourcentage);
  EXPECT_EQ(depasse.niveau, Niveau::Depassement);
  EXPECT_EQ(depasse.solde.text(), "-10.00");
  // A line brought back under its budget by a credit note.
  frame::Position p = frame::position(m("6000"), m("7350"), s);
  EXPECT_EQ(p.niveau, Niveau::Depassement);
  EXPECT_EQ(p.solde.text(), "-1350.00");
  EXPECT_EQ(frame::position(m("6000"), m("7350") - m("2000"), s).niveau, Niveau::Attention);
  // Thresholds of the company's own.
  frame::Seuils propres{50, 60, 70};
  EXPECT_EQ(frame::position(m("100"), m("65"), propres).niveau, Niveau::Critique);
  EXPECT_EQ(frame::niveauNomme("overrun"), Niveau::Depassement);
  EXPECT_FALSE(frame::niveauNomme("dépassé"));
}

}  // namespace
}  // namespace quarvo
