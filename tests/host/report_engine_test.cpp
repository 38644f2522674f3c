/*
 * Prints small report layouts to a PDF and checks the text that pdftotext extracts from it. Each
 * layout is registered at static initialisation through report::EnregistrementEtat and looked up
 * by the name given to Edition_etat::nomEtat. The Essai fixture inserts rows into M_ESSAI and
 * sends output to its file through a Destination that lives as long as the fixture. It binds a
 * Table to the Edition_etat so that handlers for the labels raised at a group's start and end can
 * read the current row. The last test prints the same totals with and without body bands and
 * expects identical text and label traces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "host/automate/Edition_etat.h"
#include "host/report/Etat.h"
#include "host/table/Table.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

using report::Alignement;
using report::Bande;
using report::Etat;
using report::Niveau;
using report::Partie;

// Returns the PDF's text with layout kept, normalised so a test can search for a line as words
// separated by single spaces.
std::string pdfTexte(const std::filesystem::path& pdf) {
  // The path is wrapped in single quotes for the shell. If popen fails, p is null, the loop never
  // runs, and the result is empty, so every later find fails.
  FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' -").c_str(), "r");
  std::string out;
  char buf[4096];
  // Reads the command's output in 4096-byte chunks until fread returns 0 at end of stream.
  for (size_t n; p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p != nullptr) pclose(p);
  // The separator sequence is turned into a plain space and runs of spaces then collapse to one.
  // This keeps the column padding that -layout adds from breaking searches such as "1 Premier
  // -50,00".
  out = std::regex_replace(out, std::regex("\xC2\xA0"), " ");
  return std::regex_replace(out, std::regex("[ ]+"), " ");
}

// A small layout: groups by "GRP", a heading per group computed by a handler, body lines,
// group totals and an overall total.
const report::EnregistrementEtat essai([] {
  // Titles and the footer are expressions, so literals carry their own quotes, while sousTitre and
  // saut name variables the caller fills in: V_RESUME and V_SAUT.
  Etat e;
  e.nom = "ESSAI";
  e.paysage = false;
  e.titre = "'Relevé d'essai'";
  e.sousTitre = "V_RESUME";
  e.pied = "'Société — Île-de-France'";
  Partie p;
  p.table = "M_ESSAI";
  p.tri = {"GRP", "NUM"};
  // Each column has a heading and a width, with Montant right-aligned. The heading "Libellé" is
  // what the page-break test counts to find repeated headings.
  p.colonnes = {{"N°", 20}, {"Libellé", 110}, {"Montant", 30, Alignement::Droite}};
  Niveau n;
  n.rupture = "GRP";
  n.saut = "V_SAUT";
  Bande h;
  // The heading spans the full width and concatenates with &. V_TITRE is set by the LST_DEBUT1
  // handler before the heading prints, giving "Groupe A : calculé pour A".
  h.cellules = {"'Groupe ' & GRP & ' : ' & V_TITRE"};
  h.pleineLargeur = true;
  h.style.gras = true;
  n.debut = {h};
  Bande f;
  // "+MONTANT" sums the column over the group. colonnes {2, 1} makes the label span the first two
  // columns and the sum take the third.
  f.cellules = {"'Total ' & GRP", "+MONTANT"};
  f.colonnes = {2, 1};
  f.style.gras = true;
  n.fin = {f};
  p.niveaux = {n};
  Bande corps;
  corps.cellules = {"NUM", "LIB", "MONTANT"};
  // A row whose amount is zero is not printed, as the first test checks for "Ligne à zéro". Its
  // group's closing label still sees that row.
  corps.condition = "MONTANT!=0.00";
  corps.zerosMasques = true;
  p.corps = {corps};
  Bande total;
  total.cellules = {"'Total général'", "+MONTANT"};
  total.colonnes = {2, 1};
  p.total = {total};
  e.parties = {p};
  return e;
}());

// Members are built in declaration order: t first, then pdf under t.dir(), then to, which sends
// this session's printing to pdf.
struct Essai {
  test::TestSession t;
  std::filesystem::path pdf = t.dir() / "essai.pdf";
  Edition_etat::Destination to{t.session(), pdf};

  void ligne(const std::string& grp, int64_t num, const std::string& lib, int64_t cents) {
    Table m(nullptr, "VOVOVA", "M_ESSAI", "TEST");
    m.preparer();
    m.ecrire("GRP", Valeur::chaine(grp));
    m.ecrire("NUM", Valeur::entier(num));
    m.ecrire("LIB", Valeur::chaine(lib));
    // Amounts are given in cents and stored as micros: 123456 cents times 10000 is 1234560000
    // micros, printed as 1 234,56.
    m.ecrire("MONTANT", Valeur::monnaie(Monnaie::fromMicros(cents * 10000)));
    m.inserer();
  }

  // Prints "ESSAI"; returns the outcome, the labels raised go to `trace`.
  int imprimer(const std::string& saut, std::string& trace, int& pages) {
    Edition_etat a(nullptr);
    a.nomEtat("ESSAI");
    a.chaine("V_RESUME", "", "Sélection : tout, période de l'été");
    a.chaine("V_SAUT", "", saut);
    Field& titre = a.chaine("V_TITRE");
    // This Table is attached to the Edition_etat, so while printing it holds the row being walked.
    // The handlers below read GRP and NUM from it.
    Table m(&a, "VOVOVA", "M_ESSAI", "");
    a.addBranch("LST_DEBUT1", [&](Evt*) {
      titre.set("calculé pour " + m.valeur("GRP").toChaine());
      trace += "D" + m.valeur("GRP").toChaine() + " ";
    });
    // Raised when a group's closing band prints. The trace records the NUM of the group's last row
    // in sort order.
    a.addBranch("LST_FIN1_IMPRIME", [&](Evt*) { trace += "F" + m.valeur("NUM").toChaine() + " "; });
    a.executer(nullptr);
    pages = a.pagesImprimees();
    return a.outcome();
  }
};

TEST(ReportEngineTest, PrintsGroupsTotalsAndPageNumbers) {
  Essai e;
  e.ligne("B", 10, "Dernier du groupe B", 100);
  e.ligne("A", 2,
          "Fournitures électriques — câbles, gaines et boîtes de dérivation pour la "
          "rénovation complète des salles de classe du premier étage",
          123456);
  e.ligne("A", 1, "Premier", -5000);
  e.ligne("A", 3, "Ligne à zéro", 0);
  std::string trace;
  int pages = 0;
  ASSERT_EQ(e.imprimer("", trace, pages), 0);
  // Groups in sort order; the closing label sees the group's last row.
  EXPECT_EQ(trace, "DA F3 DB F10 ");
  EXPECT_EQ(pages, 1);
  std::string t = pdfTexte(e.pdf);
  EXPECT_NE(t.find("Relevé d'essai"), std::string::npos);
  EXPECT_NE(t.find("Sélection : tout, période de l'été"), std::string::npos);
  EXPECT_NE(t.find("Groupe A : calculé pour A"), std::string::npos);
  EXPECT_NE(t.find("1 Premier -50,00"), std::string::npos);
  EXPECT_NE(t.find("2 Fournitures électriques — câbles"), std::string::npos);
  EXPECT_NE(t.find("1 234,56"), std::string::npos);
  EXPECT_NE(t.find("premier étage"), std::string::npos);  // wrapped, not cut
  EXPECT_EQ(t.find("Ligne à zéro"), std::string::npos);   // its condition does not hold
  // Group A sums -50,00 + 1 234,56 + 0,00 = 1 184,56. Adding B's 1,00 gives the overall 1 185,56.
  EXPECT_NE(t.find("Total A 1 184,56"), std::string::npos);
  EXPECT_NE(t.find("Total B 1,00"), std::string::npos);
  EXPECT_NE(t.find("Total général 1 185,56"), std::string::npos);
  EXPECT_NE(t.find("Société — Île-de-France"), std::string::npos);
  EXPECT_NE(t.find("Page 1 / 1"), std::string::npos);
  // A finished print leaves no ".part" file next to the PDF.
  EXPECT_FALSE(std::filesystem::exists(e.pdf.string() + ".part"));
}

TEST(ReportEngineTest, BreaksPagesAndRepeatsHeadings) {
  Essai e;
  // Rows 1 to 5 fall in group A and rows 6 to 90 in group B, each at 1,00, so the overall total is
  // 90,00.
  for (int i = 1; i <= 90; ++i) e.ligne(i <= 5 ? "A" : "B", i, "Ligne " + std::to_string(i), 100);
  std::string trace;
  int pages = 0;
  // With V_SAUT set, group B starts a new page and overflows onto a third, so three pages each
  // repeat the column headings.
  ASSERT_EQ(e.imprimer("1", trace, pages), 0);  // each group on a page of its own
  EXPECT_EQ(pages, 3);
  std::string t = pdfTexte(e.pdf);
  // Each page drawn with its own rows, in order, under its own number.
  std::vector<size_t> suite{t.find("1 Ligne 1 "), t.find("Page 1 / 3"),   t.find("6 Ligne 6 "),
                            t.find("Page 2 / 3"), t.find("90 Ligne 90 "), t.find("Page 3 / 3")};
  // npos is the largest size_t, so if any search failed, sortedness forces every later entry to
  // npos too. Checking that the last entry is found therefore proves that all six were found, in
  // order.
  EXPECT_TRUE(std::is_sorted(suite.begin(), suite.end()) && suite.back() != std::string::npos) << t;
  size_t heads = 0;
  for (size_t at = t.find("Libellé"); at != std::string::npos; at = t.find("Libellé", at + 1))
    ++heads;
  EXPECT_EQ(heads, 3u);
  EXPECT_NE(t.find("Ligne 90"), std::string::npos);
  EXPECT_NE(t.find("Total général 90,00"), std::string::npos);
}

TEST(ReportEngineTest, UnknownLayoutOrUnwritableFileFails) {
  test::TestSession t;
  {
    Edition_etat a(nullptr);
    a.nomEtat("INCONNU");
    a.executer(nullptr);
    EXPECT_EQ(a.outcome(), 1);
  }
  EXPECT_NE(t.ui().transcriptText().find("L'état INCONNU n'existe pas"), std::string::npos);
  // A regular file named "plain" makes plain/x.pdf impossible to create, so printing fails with
  // outcome 1 and the message checked below.
  std::ofstream(t.dir() / "plain").put('x');
  Edition_etat::Destination to(t.session(), t.dir() / "plain" / "x.pdf");
  Edition_etat a(nullptr);
  a.nomEtat("ESSAI");
  Table m(&a, "VOVOVA", "M_ESSAI", "");
  a.executer(nullptr);
  EXPECT_EQ(a.outcome(), 1);
  EXPECT_NE(t.ui().transcriptText().find("Impression impossible"), std::string::npos);
}

TEST(ReportEngineTest, AmountsPrintTheFrenchWay) {
  EXPECT_EQ(report::texteMontant(Monnaie(0)), "0,00");
  EXPECT_EQ(report::texteMontant(Monnaie::fromMicros(-315'000'000)), "-315,00");
  // ,885 prints as ,89, and thousands are grouped with the same separator that pdfTexte
  // normalises.
  EXPECT_EQ(report::texteMontant(*Monnaie::parse("1234567.885")), "1\u00A0234\u00A0567,89");
  EXPECT_EQ(report::texteMontant(*Monnaie::parse("-1000")), "-1\u00A0000,00");
}

// The same group totals over "M_ESSAI", as a part with body bands (a sorted walk; its body
// never prints) or as a part of totals only (one pass over the table).
Etat totaux(const std::string& nom, bool corps) {
  Etat e;
  e.nom = nom;
  e.pied = "'pied'";
  Partie p;
  p.table = "M_ESSAI";
  p.tri = {"GRP", "NUM"};
  p.colonnes = {{"Libellé", 150}, {"Montant", 30, Alignement::Droite}};
  Niveau n;
  n.rupture = "GRP";
  Bande h;
  h.cellules = {"'Groupe ' & GRP & ' ouvert sur ' & LIB"};
  h.pleineLargeur = true;
  n.debut = {h};
  Bande f;
  f.cellules = {"'Total ' & GRP & ' fermé sur ' & LIB", "+MONTANT"};
  n.fin = {f};
  p.niveaux = {n};
  // Only the ESSAI_RANGS layout gets a body band. Its condition V_JAMAIS is left empty by the
  // test, so no body line ever prints.
  if (corps) {
    Bande jamais;
    jamais.cellules = {"LIB"};
    jamais.condition = "V_JAMAIS";
    p.corps = {jamais};
  }
  Bande total;
  total.cellules = {"'Total général'", "+MONTANT"};
  p.total = {total};
  e.parties = {p};
  return e;
}
const report::EnregistrementEtat parRangs(totaux("ESSAI_RANGS", true));
const report::EnregistrementEtat totauxSeuls(totaux("ESSAI_TOTAUX", false));

TEST(ReportEngineTest, APartOfTotalsOnlyPrintsWhatTheSortedWalkPrints) {
  Essai e;
  // Out of order, with ties on the sort: the first inserted of equal rows comes first.
  e.ligne("B", 7, "b-seul", 700);
  // This row and "a-deux-second" tie on GRP and NUM. Insertion order decides, so A closes on
  // "a-deux-second".
  e.ligne("A", 2, "a-deux-premier", 200);
  e.ligne("A", 1, "a-un", 100);
  e.ligne("A", 2, "a-deux-second", 250);
  e.ligne("C", 3, "c-trois", -300);
  e.ligne("C", 3, "c-trois-bis", 5);
  auto imprimer = [&](const std::string& nom, std::string& trace) {
    Edition_etat a(nullptr);
    a.nomEtat(nom);
    a.chaine("V_JAMAIS", "", "");
    Table m(&a, "VOVOVA", "M_ESSAI", "");
    a.addBranch("LST_DEBUT1", [&](Evt*) { trace += "D" + m.valeur("LIB").toChaine() + " "; });
    a.addBranch("LST_FIN1_IMPRIME", [&](Evt*) { trace += "F" + m.valeur("LIB").toChaine() + " "; });
    a.executer(nullptr);
    return pdfTexte(e.pdf);
  };
  std::string traceRangs;
  std::string traceTotaux;
  // Both layouts write to the same e.pdf, so the first text is read before the second print
  // replaces the file.
  std::string rangs = imprimer("ESSAI_RANGS", traceRangs);
  std::string seuls = imprimer("ESSAI_TOTAUX", traceTotaux);
  EXPECT_EQ(traceRangs, "Da-un Fa-deux-second Db-seul Fb-seul Dc-trois Fc-trois-bis ");
  EXPECT_EQ(traceTotaux, traceRangs);
  EXPECT_EQ(seuls, rangs);
  EXPECT_NE(seuls.find("Groupe A ouvert sur a-un"), std::string::npos);
  // A sums 1,00 + 2,00 + 2,50 = 5,50 and C sums -3,00 + 0,05 = -2,95. With B's 7,00 the overall
  // total is 9,55.
  EXPECT_NE(seuls.find("Total A fermé sur a-deux-second 5,50"), std::string::npos);
  EXPECT_NE(seuls.find("Total C fermé sur c-trois-bis -2,95"), std::string::npos);
  EXPECT_NE(seuls.find("Total général 9,55"), std::string::npos);
}

}  // namespace
}  // namespace quarvo::host
