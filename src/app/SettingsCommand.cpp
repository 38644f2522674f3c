/*
 * Reads or changes the company's alert thresholds. With nothing given it only prints the stored
 * ones. Otherwise it starts from the stored values, overrides what was given, and checks that they
 * increase. It then writes the company's row of QUARVO_SEUILS inside a transaction: found by IDENT
 * and modified, or inserted. Last it prints the values kept.
 */
#include "app/SettingsCommand.h"

#include <charconv>
#include <ostream>

#include "app/Workspace.h"
#include "host/UException.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "quarvo/frame/Position.h"

namespace quarvo::app {

using namespace host;

namespace {

// The whole text must parse as a number, and a value outside 0..1000 throws. For example, "85.5"
// gives 85.5, while "85%" is refused because from_chars stops at '%' and `end` falls short of the
// text's end.
double seuil(const std::string& text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 1000) {
    throw UsageError("a threshold is a percentage from 0 to 1000, not '" + text + "'");
  }
  return v;
}

void imprimer(const std::string& societe, const frame::Seuils& s, std::ostream& out) {
  out << "Alert thresholds of company " << societe << ": attention from " << s.attention
      << " %, critical from " << s.critique << " %, overrun above " << s.depassement
      << " % of a line's budget consumed\n"
      << (s.arret ? "Stop on: a link that would take a line past its last threshold is refused\n"
                  : "Stop off: a line past a threshold is warned about, nothing is refused\n");
}

}  // namespace

int runSettingsAlerts(Session& session, const std::vector<std::string>& values,
                      const std::string& stop, std::ostream& out) {
  if (!stop.empty() && stop != "on" && stop != "off") {
    throw UsageError("--stop expects on or off, not '" + stop + "'");
  }
  // No thresholds and no --stop: a read-only call that writes nothing and opens no transaction.
  if (values.empty() && stop.empty()) {
    imprimer(session.societe(), frame::seuilsDe(session.societe()), out);
    return 0;
  }
  // Only zero or three values pass; two values, for example, is a usage error.
  if (!values.empty() && values.size() != 3) {
    throw UsageError(
        "settings alerts takes three thresholds (attention, critical, overrun), or none");
  }
  // Starting from the stored values lets --stop alone keep the percentages, and three values alone
  // keep the stop setting.
  frame::Seuils s = frame::seuilsDe(session.societe());
  if (!values.empty()) {
    s.attention = seuil(values[0]);
    s.critique = seuil(values[1]);
    s.depassement = seuil(values[2]);
  }
  if (!stop.empty()) s.arret = stop == "on";
  // The check runs on the merged values, and equal neighbours pass. For example, 80 80 100 is
  // accepted, while 80 90 85 is refused because critical 90 exceeds overrun 85.
  if (!(s.attention <= s.critique && s.critique <= s.depassement)) {
    throw UsageError("the thresholds must increase: attention, then critical, then overrun");
  }
  // The commit is reached only once the row has been written, after any schema install above.
  Transaction tx(session.db());
  if (session.store("QUARVO_SEUILS") == nullptr) {
    // A database made before the table existed: the schema, every statement of which leaves
    // what is there as it is, adds it.
    host::installerSchema(session.db(), dataDir());
  }
  Table t(nullptr, "VOVOVA", "QUARVO_SEUILS", "REGLAGES");
  // A result of 0 is taken as the company's row being found. It decides below between modifier on
  // that row and inserer of a new one.
  bool existe = t.chercher(3, "IDENT", '=', Valeur::chaine(session.societe())) == 0;
  if (!existe) {
    // A new row is prepared and keyed by the company before the fields shared with an update are
    // written.
    t.preparer();
    t.ecrire("IDENT", Valeur::chaine(session.societe()));
  }
  t.ecrire("ATTENTION", Valeur::dbl(s.attention));
  t.ecrire("CRITIQUE", Valeur::dbl(s.critique));
  t.ecrire("DEPASSE", Valeur::dbl(s.depassement));
  // The stop setting is kept as the text "O" or "N".
  t.ecrire("ARRET", Valeur::chaine(s.arret ? "O" : "N"));
  // A nonzero result throws before tx.commit, so the command reports a failure rather than
  // printing.
  if ((existe ? t.modifier() : t.inserer()) != 0) {
    throw UException("the thresholds could not be written");
  }
  tx.commit();
  imprimer(session.societe(), s, out);
  return 0;
}

}  // namespace quarvo::app
