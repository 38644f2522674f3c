// Screen descriptions: what a file may say, and what a fault in one says back.
#include "host/ui/Description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/UException.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

namespace fs = std::filesystem;

class DescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory joins the temp directory, the process id and the test's name, so tests in one
    // run, or runs side by side, never write into the same files.
    dir_ = fs::temp_directory_path() /
           ("quarvo-ecrans-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // create_directories makes dir_ as well; DescriptionEcran::de is given dir_ and looks for the
    // screen files under its "screens" subdirectory.
    fs::create_directories(dir_ / "screens");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void ecrire(const std::string& screen, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before a description reads it; writing a screen again replaces its file.
    std::ofstream(dir_ / "screens" / (screen + ".json")) << text;
  }
  // The fault a description gives, without the file's path.
  std::string faute(const std::string& screen) {
    try {
      // A description read without throwing gives "(no fault)" instead.
      DescriptionEcran::de(dir_, screen);
    } catch (const UException& e) {
      std::string what = e.what();
      // Keeps what follows "/screens/" (9 characters): ".../screens/CLE.json: field 1: ..."
      // becomes "CLE.json: field 1: ...", so the expectations do not depend on the temporary path.
      return what.substr(what.find("/screens/") + 9);
    }
    return "(no fault)";
  }
  fs::path dir_;
};

TEST_F(DescriptionTest, AScreenExtendsAnotherReplacingWhatItDescribesAgain) {
  ecrire("BASE", R"({"screen": "BASE", "title": "Base",
    "fields": [{"name": "VDATE", "label": "Date", "kind": "date"}, {"name": "VCODE"}],
    "buttons": [{"name": "VALID", "label": "OK"}]})");
  ecrire("FILLE", R"({"screen": "FILLE", "extends": "BASE",
    "fields": [{"name": "VCODE", "label": "Code", "enabled": false}, {"name": "VCASE", "kind": "check"}]})");
  // FILLE takes BASE's title and button; its VCODE replaces BASE's in the same second place and
  // VCASE comes after, so three fields in all.
  auto d = DescriptionEcran::de(dir_, "FILLE");
  EXPECT_EQ(d->titre, "Base");
  ASSERT_EQ(d->champs.size(), 3u);
  EXPECT_EQ(d->champs[1].nom + "/" + d->champs[1].libelle, "VCODE/Code");
  EXPECT_FALSE(d->champs[1].actif);
  EXPECT_EQ(d->champs[2].valeurs.size(), 2u);  // a box is "0" or "1" unless told
  // VDATE, described without events, has its own name as its one event.
  EXPECT_EQ(d->champs[0].evenements, std::vector<std::string>{"VDATE"});
  EXPECT_TRUE(d->declare("VALID"));
  EXPECT_FALSE(d->declare("VAUTRE"));
  EXPECT_EQ(DescriptionEcran::de(dir_, "FILLE"), d);  // read once
}

// Each fault names the file and, where there is one, the field, list or column by its place
// counted from 1.
TEST_F(DescriptionTest, FaultsNameTheFileAndWhat) {
  ecrire("CLE", R"({"screen": "CLE", "fields": [{"name": "V", "lable": "x"}]})");
  EXPECT_EQ(faute("CLE"), "CLE.json: field 1: unknown key \"lable\"");
  ecrire("DOUBLE",
         R"({"screen": "DOUBLE", "fields": [{"name": "V"}], "buttons": [{"name": "V"}]})");
  EXPECT_EQ(faute("DOUBLE"), "DOUBLE.json: \"V\" is declared twice");
  ecrire("GENRE", R"({"screen": "GENRE", "fields": [{"name": "V", "kind": "colour"}]})");
  EXPECT_EQ(faute("GENRE"), "GENRE.json: field 1: unknown kind \"colour\"");
  ecrire("SAISIE", R"({"screen": "SAISIE",
    "fields": [{"name": "V", "kind": "textfile", "editable": true}]})");
  EXPECT_EQ(faute("SAISIE"), "SAISIE.json: field 1 (V): a text file is shown, not typed into");
  ecrire("CELLULE", R"({"screen": "CELLULE",
    "lists": [{"name": "L", "columns": [{"name": "C", "kind": "textfile"}]}]})");
  EXPECT_EQ(faute("CELLULE"),
            "CELLULE.json: list 1 column 1: a list's cell cannot show a text file");
  ecrire("ONGLET", R"({"screen": "ONGLET", "tab_control": "T", "tabs": [{"name": "P1"}],
    "fields": [{"name": "V", "tab": "P2"}]})");
  EXPECT_EQ(faute("ONGLET"), "ONGLET.json: field V is on tab P2, not declared");
  ecrire("A", R"({"screen": "A", "extends": "B"})");
  ecrire("B", R"({"screen": "B", "extends": "A"})");
  // Only the text after the file's name is checked, since the name the fault starts with is not
  // fixed by this test.
  EXPECT_NE(faute("A").find(".json: screens extend one another in a circle"), std::string::npos);
  ecrire("NOM", R"({"screen": "AUTRE"})");
  EXPECT_EQ(faute("NOM"), "NOM.json: describes screen AUTRE, not NOM");
  // No file was written for ABSENT.
  EXPECT_EQ(faute("ABSENT"), "ABSENT.json cannot be read");
}

}  // namespace
}  // namespace quarvo::host
