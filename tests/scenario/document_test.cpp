// The link document held open at a terminal while other programs write the same lines: another
// document, an imputation, an import, each a real process on the same database. Whatever the
// order, a link any of them reported saved is in the database, no piece is linked beyond its
// quantity, and a save that would undo another's work is refused whole, with exit code 1 for a
// script. And a document whose person did not ask for a save writes nothing, however its
// session ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Programme.h"
#include "support/Terminal.h"

namespace quarvo {
namespace {

using namespace test;

constexpr const char* kMaconnerie = "0000000213";  // order CF26000003, invoice FF26000002
constexpr const char* kElectricite = "0000000211";
constexpr const char* kElectricite2025 = "0000000241";  // same service and project as 211
constexpr const char* kTitre = "Pièces d'achat rattachées à la ligne budgétaire";

// The link rows of `line`: piece, quantity, amount, in piece order.
std::vector<std::string> liens(const fs::path& db, const std::string& line) {
  Lecture l(db);
  return l.lignes("SELECT \"PIECE\", \"QTE\", \"HT\" FROM \"QUARVO\" WHERE \"AFLBUD_IDENT\" = '" +
                  line + "' ORDER BY PIECE, IDENT");
}

fs::path script(const fs::path& dir, const std::string& nom, const std::string& actions) {
  std::ofstream(dir / nom) << actions;
  return dir / nom;
}

// Another person works the link document of `line` in a program of their own, from a script,
// to its end: its exit code (its output in `dir`/autre.journal).
int autreDocument(const fs::path& dir, const std::string& line, const std::string& actions) {
  fs::path s = script(dir, "autre.txt", actions);
  return executer(dir / "q.db", {"link", line, "--script", s.string()}, dir / "autre.journal");
}

// The audit of every figure and every piece's links: "" when nothing differs.
std::string audit(const fs::path& d) {
  int code = executer(d / "q.db", {"check"}, d / "check.txt");
  return code == 0 ? std::string()
                   : "check exit " + std::to_string(code) + ":\n" + lire(d / "check.txt");
}

// What the last state shown says: whether the last action was refused, the row of the list
// showing `piece` (0 when none), how many rows it has.
bool refuse(const std::string& vu) {
  return vu.find("\nrefused on ") != std::string::npos || vu.rfind("refused on ", 0) == 0;
}
size_t rangDe(const std::string& vu, const std::string& piece) {
  std::regex ligne("\n    ([0-9]+)\\*? \\| " + piece + " \\|");
  size_t rang = 0;
  for (std::sregex_iterator it(vu.begin(), vu.end(), ligne), end; it != end; ++it) {
    rang = std::stoul((*it)[1]);
  }
  return rang;
}
size_t nombreDeLignes(const std::string& vu) {
  std::smatch m;
  std::string::const_iterator debut = vu.begin();
  size_t n = 0;
  static const std::regex lignes("list LST: [^\n]*; ([0-9]+) rows");
  while (std::regex_search(debut, vu.end(), m, lignes)) {
    n = std::stoul(m[1]);
    debut = m.suffix().first;
  }
  return n;
}

// Whether `pid` still runs; it is left to be waited for.
bool enCours(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

using DocumentTest = EssaiProgramme;

TEST_F(DocumentTest, TwoDocumentsOnOneLineLoseNothingOfEachOther) {
  preparer({{"init", "--demo"}});

  // Different pieces: both land.
  fs::path d = copie("deux-pieces");
  {
    Terminal a(d / "q.db", {"link", kMaconnerie});
    a.taper("new LST");
    ASSERT_FALSE(refuse(a.taper("cell LST 1 LST_C1 CF26000003"))) << a.ecran();
    ASSERT_EQ(autreDocument(d, kMaconnerie,
                            "tab P3\nnew LST\ncell LST 1 LST_C1 FF26000002\n"
                            "press B_VALID_DOC\n"),
              0)
        << lire(d / "autre.journal");
    EXPECT_FALSE(refuse(a.taper("press B_VALID_DOC"))) << a.ecran();
    a.finDeSaisie();
    EXPECT_EQ(a.fin(), 0) << a.ecran();
  }
  EXPECT_EQ(liens(d / "q.db", kMaconnerie),
            (std::vector<std::string>{"CF26000003\t80.0\t3600.00", "FF26000002\t40.0\t1764.00"}));
  EXPECT_EQ(audit(d), "");

  // The same piece: the first save wins; the second is refused, and its person, leaving without
  // dealing with it, is told the change was dropped.
  d = copie("meme-piece");
  {
    Terminal a(d / "q.db", {"link", kMaconnerie});
    a.taper("new LST");
    ASSERT_FALSE(refuse(a.taper("cell LST 1 LST_C1 CF26000003"))) << a.ecran();
    ASSERT_EQ(
        autreDocument(d, kMaconnerie, "new LST\ncell LST 1 LST_C1 CF26000003\npress B_VALID_DOC\n"),
        0)
        << lire(d / "autre.journal");
    std::string vu = a.taper("press B_VALID_DOC");
    EXPECT_NE(vu.find("refused on B_VALID_DOC: Enregistrement refusé"), std::string::npos) << vu;
    EXPECT_NE(vu.find("la pièce CF26000003 a été liée à cette ligne par un autre"),
              std::string::npos)
        << vu;
    std::string fin = a.finDeSaisie();
    EXPECT_EQ(a.fin(), 1) << a.ecran();
    EXPECT_NE(fin.find(std::string("Modifications non enregistrées abandonnées : ") + kTitre),
              std::string::npos)
        << fin;
  }
  EXPECT_EQ(liens(d / "q.db", kMaconnerie), std::vector<std::string>{"CF26000003\t80.0\t3600.00"});
  EXPECT_EQ(audit(d), "");

  // A row deleted here that another document deleted and saved first: the save is refused.
  d = copie("supprimee");
  ASSERT_EQ(
      autreDocument(d, kMaconnerie, "new LST\ncell LST 1 LST_C1 CF26000003\npress B_VALID_DOC\n"),
      0)
      << lire(d / "autre.journal");
  {
    Terminal a(d / "q.db", {"link", kMaconnerie});
    ASSERT_FALSE(refuse(a.taper("delete LST 1"))) << a.ecran();
    ASSERT_EQ(autreDocument(d, kMaconnerie,
                            "delete LST 1\npress B_VALID_DOC\nnew LST\n"
                            "cell LST 1 LST_C1 CF26000003\npress B_VALID_DOC\n"),
              0)
        << lire(d / "autre.journal");
    std::string vu = a.taper("press B_VALID_DOC");
    EXPECT_NE(vu.find("la pièce CF26000003, supprimée ici, a été retirée"), std::string::npos)
        << vu;
    // Abandoning reads the line again: the other's new link is there to work on.
    vu = a.taper("press B_ABAND_DOC");
    EXPECT_EQ(rangDe(vu, "CF26000003"), 1u) << vu;
    a.taper("close");
    EXPECT_EQ(a.fin(), 0) << a.ecran();
  }
  EXPECT_EQ(liens(d / "q.db", kMaconnerie), std::vector<std::string>{"CF26000003\t80.0\t3600.00"});
  EXPECT_EQ(audit(d), "");
}

TEST_F(DocumentTest, OnePieceOnTwoLinesAtOnceIsNeverLinkedBeyondItsQuantity) {
  preparer({{"init", "--demo"}});
  const std::string actions = "new LST\ncell LST 1 LST_C1 CF26000001\npress B_VALID_DOC\n";

  // Held open on both lines, saved one after the other: the second is refused.
  fs::path d = copie("terminaux");
  {
    Terminal a(d / "q.db", {"link", kElectricite});
    Terminal b(d / "q.db", {"link", kElectricite2025});
    for (Terminal* t : {&a, &b}) {
      t->taper("new LST");
      ASSERT_FALSE(refuse(t->taper("cell LST 1 LST_C1 CF26000001"))) << t->ecran();
    }
    EXPECT_FALSE(refuse(a.taper("press B_VALID_DOC"))) << a.ecran();
    std::string vu = b.taper("press B_VALID_DOC");
    EXPECT_NE(vu.find("la pièce CF26000001 n'a plus que 0 (0.00) de libre pour ce service"),
              std::string::npos)
        << vu;
    a.taper("close");
    EXPECT_EQ(a.fin(), 0) << a.ecran();
    b.finDeSaisie();
    EXPECT_EQ(b.fin(), 1) << b.ecran();
  }
  EXPECT_EQ(liens(d / "q.db", kElectricite), std::vector<std::string>{"CF26000001\t6.0\t1350.00"});
  EXPECT_EQ(liens(d / "q.db", kElectricite2025), std::vector<std::string>{});
  EXPECT_EQ(audit(d), "");

  // Two scripts started together, many times: whichever order the saves take, the service's
  // 6 units are linked once; a script whose save was refused says so with exit code 1.
  for (int essai = 0; essai < 10; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    d = copie("ensemble");
    fs::path s = script(d, "s.txt", actions);
    pid_t a = lancer(d / "q.db", {"link", kElectricite, "--script", s.string()}, d / "a.txt");
    pid_t b = lancer(d / "q.db", {"link", kElectricite2025, "--script", s.string()}, d / "b.txt");
    int ca = attendre(a);
    int cb = attendre(b);
    EXPECT_TRUE(ca == 0 || ca == 1) << lire(d / "a.txt");
    EXPECT_TRUE(cb == 0 || cb == 1) << lire(d / "b.txt");
    EXPECT_FALSE(ca == 1 && cb == 1) << lire(d / "a.txt") << lire(d / "b.txt");
    for (auto [code, journal] : {std::pair{ca, d / "a.txt"}, std::pair{cb, d / "b.txt"}}) {
      if (code == 1) {
        EXPECT_NE(lire(journal).find("line 3: refused: Enregistrement refusé"), std::string::npos)
            << lire(journal);
      }
    }
    EXPECT_EQ(compter(d / "q.db",
                      "SELECT SUM(\"QTE\") FROM \"QUARVO\" WHERE \"PIECE\" = 'CF26000001' AND "
                      "\"AFLBUD_IDENT\" IN "
                      "('0000000211', '0000000241')"),
              6);
    EXPECT_EQ(audit(d), "");
  }
}

// The link document of `line` kept busy while `job` (a process already started) runs: it
// deletes `piece` from the line and saves, enters it again and saves, and so on, dealing with
// each refusal as a person would (abandoning the changes). Returns how many rows its successful
// saves added, less those they removed, and counts in `pendant` the saves made while the job
// ran.
int64_t travaillerPendant(Terminal& doc, pid_t job, const std::string& piece, int& pendant) {
  int64_t net = 0;
  std::string vu = doc.ecran();
  bool pret = false;  // the job ended: one more round, then stop
  while (!pret) {
    pret = !enCours(job);
    size_t rang = rangDe(vu, piece);
    bool sauvee = false;
    if (rang != 0) {
      vu = doc.taper("delete LST " + std::to_string(rang));
      if (refuse(vu)) break;
      bool pendantLeTravail = enCours(job);
      vu = doc.taper("press B_VALID_DOC");
      sauvee = !refuse(vu);
      if (sauvee) --net;
      if (pendantLeTravail) ++pendant;
    } else {
      doc.taper("new LST");
      vu = doc.taper("cell LST " + std::to_string(nombreDeLignes(vu) + 1) + " LST_C1 " + piece);
      // Beyond what the budget line has left (others' links count): linked whole all the same.
      if (vu.find("\ndialog message \"Choix\"") != std::string::npos) vu = doc.taper("answer 2");
      if (refuse(vu)) {
        vu = doc.taper("press B_ABAND_LIGNE");
      } else {
        bool pendantLeTravail = enCours(job);
        vu = doc.taper("press B_VALID_DOC");
        sauvee = !refuse(vu);
        if (sauvee) ++net;
        if (pendantLeTravail) ++pendant;
      }
    }
    // Refused: the changes are abandoned, the line read again as it now is (a document with
    // nothing left to abandon refuses the button, harmlessly).
    if (!sauvee) vu = doc.taper("press B_ABAND_DOC");
  }
  return net;
}

TEST_F(DocumentTest, ADocumentSavingDuringAnImputationLosesNoLinkOfEither) {
  preparer(
      {{"init", "--demo"},
       {"gen", "--projects", "20", "--pieces", std::to_string(4000 / kReduction), "--lines", "3"}});
  // The first budget line of the first generated project: every order of the project buys for
  // it, so the imputation links to it from start to end. Its first order is linked already, so
  // that the imputation leaves it to the document.
  std::string ligne;
  {
    Lecture l(dir_ / "depart.db");
    auto rows = l.lignes(
        "SELECT \"IDENT\" FROM \"AFLBUD\" WHERE \"AFAFFA_CODE\" = 'GEN000001' AND \"AFPRES_CODE\" "
        "= 'GEN-S001'");
    ASSERT_EQ(rows.size(), 1u) << l.erreur();
    ligne = rows.front();
  }
  std::ofstream(dir_ / "lier.txt") << "new LST\ncell LST 1 LST_C1 GC00000001\npress B_VALID_DOC\n";
  preparer({{"link", ligne, "--script", (dir_ / "lier.txt").string()}});

  int pendant = 0;
  for (int essai = 0; essai < 2; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    fs::path d = copie("imputation");
    int64_t avant = compter(d / "q.db", "SELECT COUNT(*) FROM \"QUARVO\"");
    Terminal doc(d / "q.db", {"link", ligne});
    pid_t imputation = lancer(d / "q.db", {"impute"}, d / "m.txt");
    int64_t net = travaillerPendant(doc, imputation, "GC00000001", pendant);
    ASSERT_EQ(attendre(imputation), 0) << lire(d / "m.txt");
    doc.finDeSaisie();  // every change was saved or abandoned: nothing to drop
    EXPECT_EQ(doc.fin(), 0) << doc.ecran();

    std::smatch m;
    std::string journal = lire(d / "m.txt");
    ASSERT_TRUE(std::regex_search(journal, m, std::regex("link rows written: ([0-9]+) new")))
        << journal;
    // Every row either job said it wrote is there.
    EXPECT_EQ(compter(d / "q.db", "SELECT COUNT(*) FROM \"QUARVO\""),
              avant + std::stoll(m[1]) + net)
        << journal;
    EXPECT_EQ(audit(d), "");
  }
  // Not a measure: a run whose saves all came after the imputation would prove nothing.
  EXPECT_GT(pendant, 0) << "no save of the document overlapped the imputation";
}

TEST_F(DocumentTest, ADocumentSavingDuringAnImportLosesNoLinkOfEither) {
  preparer({{"init", "--demo"}});
  std::ofstream(dir_ / "cf.txt", std::ios::binary) << fichierCommandes(600 / kReduction);
  // What the import alone links: its rows, by key, with their figures.
  const std::string lignesImport =
      "SELECT \"CLE_COMPO\", \"QTE\", \"QTT\", \"HT\" FROM \"QUARVO\" WHERE \"PIECE\" <> "
      "'CF26000003'";
  fs::path ref = copie("seul", {"cf.txt"});
  ASSERT_EQ(executer(ref / "q.db", {"import", "--cf", (ref / "cf.txt").string()}, ref / "i.txt"), 0)
      << lire(ref / "i.txt");
  auto trier = [](std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const auto attendu = trier(Lecture(ref / "q.db").lignes(lignesImport));
  ASSERT_FALSE(attendu.empty());

  int pendant = 0;
  for (int essai = 0; essai < 2; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    fs::path d = copie("ensemble", {"cf.txt"});
    Terminal doc(d / "q.db", {"link", kMaconnerie});
    pid_t import = lancer(d / "q.db", {"import", "--cf", (d / "cf.txt").string()}, d / "i.txt");
    int64_t net = travaillerPendant(doc, import, "CF26000003", pendant);
    ASSERT_EQ(attendre(import), 0) << lire(d / "i.txt");
    doc.finDeSaisie();  // every change was saved or abandoned: nothing to drop
    EXPECT_EQ(doc.fin(), 0) << doc.ecran();
    EXPECT_EQ(premieres(differences(attendu, trier(Lecture(d / "q.db").lignes(lignesImport)))), "");
    EXPECT_EQ(compter(d / "q.db", "SELECT COUNT(*) FROM \"QUARVO\" WHERE \"PIECE\" = 'CF26000003'"),
              net);
    EXPECT_EQ(audit(d), "");
  }
  EXPECT_GT(pendant, 0) << "no save of the document overlapped the import";
}

TEST_F(DocumentTest, ADocumentLeftWithChangesNotSavedWritesNothingHoweverItsSessionEnds) {
  preparer({{"init", "--demo"}});
  const std::string saisie = "new LST\ncell LST 1 LST_C1 CF26000003\n";
  const std::string abandon = std::string("Modifications non enregistrées abandonnées : ") + kTitre;
  struct Fin {
    const char* nom;
    std::string actions;
    int code;
    bool ecrit;
  };
  const Fin fins[] = {
      {"no close", saisie, 1, false},
      {"close, question left pending", saisie + "close\n", 1, false},
      {"close, Annuler", saisie + "close\nanswer Annuler\n", 1, false},
      {"close, 3", saisie + "close\nanswer 3\n", 1, false},
      {"close, Annuler, close, Non", saisie + "close\nanswer Annuler\nclose\nanswer Non\n", 0,
       false},
      {"close, Oui", saisie + "close\nanswer Oui\n", 0, true},
      {"saved, then no close", saisie + "press B_VALID_DOC\n", 0, true},
  };
  for (const Fin& f : fins) {
    SCOPED_TRACE(f.nom);
    fs::path d = copie("script");
    fs::path s = script(d, "s.txt", f.actions);
    EXPECT_EQ(executer(d / "q.db", {"link", kMaconnerie, "--script", s.string()}, d / "j.txt"),
              f.code)
        << lire(d / "j.txt");
    EXPECT_EQ(lire(d / "j.txt").find(abandon) != std::string::npos, f.code == 1)
        << lire(d / "j.txt");
    EXPECT_EQ(liens(d / "q.db", kMaconnerie).size(), f.ecrit ? 1u : 0u);
    EXPECT_EQ(audit(d), "");
  }

  // At a terminal: the input ended (Ctrl-D) or "quit" with the save question answered Annuler.
  for (const char* sortie : {"", "quit"}) {
    SCOPED_TRACE(*sortie == 0 ? "Ctrl-D" : sortie);
    fs::path d = copie("terminal");
    {
      Terminal t(d / "q.db", {"link", kMaconnerie});
      t.taper("new LST");
      t.taper("cell LST 1 LST_C1 CF26000003");
      EXPECT_NE(t.taper("close").find("Enregistrer les modifications du document ?"),
                std::string::npos);
      t.taper("answer Annuler");
      std::string fin = *sortie == 0 ? t.finDeSaisie() : t.taper(sortie);
      EXPECT_EQ(t.fin(), 1) << t.ecran();
      EXPECT_NE(fin.find(abandon), std::string::npos) << fin;
    }
    EXPECT_EQ(liens(d / "q.db", kMaconnerie).size(), 0u);
  }
}

}  // namespace
}  // namespace quarvo
