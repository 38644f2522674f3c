/*
 * Finds the data and page folders and opens or creates QUARVO databases. A database is recognised
 * by its QUARVO_META row: kindOf reads it, open requires it, and init refuses only databases that
 * have tables but no such row. Connection failures become UsageError through connect. seedDemo
 * runs demo.sql once, marked by a META row, and startSession gives the owned database a new
 * Session.
 */
#include "app/Workspace.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/UException.h"
#include "host/table/Bases.h"
#include "host/table/Table.h"

namespace quarvo::app {

using namespace host;

namespace {

// An empty path never counts. The error_code form makes an unreadable folder answer false instead
// of throwing.
bool holdsSchema(const std::filesystem::path& dir) {
  std::error_code ec;  // a folder that cannot be read holds nothing the program can use
  return !dir.empty() && std::filesystem::is_regular_file(dir / "schema.sql", ec);
}

}  // namespace

std::filesystem::path resolveDataDir(const DataDirPlaces& places) {
  if (!places.override.empty()) return places.override;
  std::filesystem::path installed;
  if (!places.executable.empty()) {
    // Example: a program at /opt/q/bin/quarvo with installed "../share/quarvo" gives
    // /opt/q/share/quarvo once normalised.
    installed = (places.executable.parent_path() / places.installed).lexically_normal();
    if (holdsSchema(installed)) return installed;
  }
  if (holdsSchema(places.built)) return places.built;
  // When neither folder holds a schema, the installed path is still returned so that error
  // messages name it.
  if (!installed.empty()) return installed;
  // With no program path and no built path, "db" relative to the working directory is used.
  return places.built.empty() ? std::filesystem::path("db") : places.built;
}

std::filesystem::path dataDir() {
  DataDirPlaces places;
  if (const char* env = std::getenv("QUARVO_DATA_DIR")) places.override = env;
  std::error_code ec;
  // On failure `ec` is set and the path left empty, so resolveDataDir skips the installed
  // candidate.
  places.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  places.installed = QUARVO_INSTALLED_DATA_DIR;
  places.built = QUARVO_BUILT_DATA_DIR;
  return resolveDataDir(places);
}

std::filesystem::path pageDir() {
  std::filesystem::path installee = dataDir() / "web";
  std::error_code ec;
  // The presence of index.html decides which web/ folder is used.
  if (std::filesystem::exists(installee / "index.html", ec)) return installee;
  return QUARVO_BUILT_PAGE_DIR;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {

// "yes" for a QUARVO database, "empty" for a file with no table, "no" otherwise.
std::string kindOf(Database& db) {
  // A database with no tables at all is "empty", which init accepts and open refuses.
  auto names = db.tableNames();
  if (names.empty()) return "empty";
  TableStore* meta = db.store("QUARVO_META");
  if (meta == nullptr) return "no";
  auto ids = meta->select({{"CLE", '=', Valeur::chaine("application")}});
  Row row;
  if (ids.empty() || !meta->fetch(ids.front(), row)) return "no";
  auto i = meta->schema().index("VALEUR");
  // A META table lacking a VALEUR column, or holding another value, gives "no".
  return i && row.values[*i].toChaine() == "QUARVO" ? "yes" : "no";
}

std::unique_ptr<Database> connect(const std::filesystem::path& file, bool create) {
  try {
    // Any UException from opening becomes a one-line UsageError naming the file.
    return ouvrirBase(file, create);
  } catch (const UException& e) {
    throw UsageError(file.string() + " is not a usable database (" + e.what() + ")");
  }
}

}  // namespace

std::unique_ptr<Workspace> Workspace::open(const std::filesystem::path& file) {
  // A file base that does not exist is refused here with the hint to run init, before any
  // connection is tried.
  if (baseFichier(file) && !std::filesystem::exists(file)) {
    throw UsageError("database " + file.string() +
                     " does not exist (create it with 'quarvo init')");
  }
  auto db = connect(file, false);
  if (kindOf(*db) != "yes") throw UsageError(file.string() + " is not a QUARVO database");
  return std::unique_ptr<Workspace>(new Workspace(std::move(db)));
}

std::unique_ptr<Workspace> Workspace::init(const std::filesystem::path& file) {
  // Existing content is checked before creating: only "no" is refused, so a foreign database is
  // left untouched. A new or zero-byte file skips the check.
  if (!baseFichier(file) ||
      (std::filesystem::exists(file) && std::filesystem::file_size(file) > 0)) {
    auto db = connect(file, false);
    if (kindOf(*db) == "no") {
      throw UsageError(file.string() + " is not a QUARVO database; it was left untouched");
    }
  }
  // The schema goes in within one transaction, and a failure there is reported as a UsageError.
  auto db = connect(file, true);
  try {
    Transaction tx(*db);
    installerSchema(*db, dataDir());
    tx.commit();
  } catch (const UException& e) {
    throw UsageError(std::string("cannot create the schema: ") + e.what());
  }
  return std::unique_ptr<Workspace>(new Workspace(std::move(db)));
}

bool Workspace::seedDemo() {
  TableStore* meta = db_->store("QUARVO_META");
  // A META row keyed "demo" marks a seed already done, so a second call returns false without
  // running the script.
  if (!meta->select({{"CLE", '=', Valeur::chaine("demo")}}).empty()) return false;
  std::string demo = readFile(dataDir() / "demo.sql");
  Transaction tx(*db_);
  db_->execScript(demo);
  Row row;
  row.values = {Valeur::chaine("demo"), Valeur::chaine("1")};
  // The marker row is inserted after the script and committed with it in the same transaction.
  meta->insert(row);
  tx.commit();
  return true;
}

Session& Workspace::startSession(UiDriver& ui, const std::string& company,
                                 const std::string& user) {
  // Any earlier session is replaced. The session keeps a reference to `ui`, which the caller must
  // keep alive.
  session_ = std::make_unique<Session>(*db_, ui, company, user);
  session_->setDataDir(dataDir());
  return *session_;
}

}  // namespace quarvo::app
