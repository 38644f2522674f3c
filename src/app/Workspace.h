// Opening a QUARVO database for the command line: creating the schema, seeding the demo data,
// refusing files that are not QUARVO databases, and the session that runs on it.
//
// A Workspace owns the database connection; the caller owns the UI driver and keeps it alive
// as long as the workspace's session.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/session/Session.h"
#include "host/table/Database.h"

namespace quarvo::app {

// An environment or usage error: one readable line, exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the program may find its data folder (schema, catalogues, screen descriptions,
// explanation texts, demo files), in the order they are tried.
struct DataDirPlaces {
  std::string override;              // QUARVO_DATA_DIR: taken as it is when not empty
  std::filesystem::path executable;  // the running program; empty when it cannot be known
  std::filesystem::path installed;   // the data folder relative to the program's own folder
  std::filesystem::path built;       // the source folder's db/ the program was built from
};

// The data folder: the override when there is one; else the installed folder beside the
// program when it holds a schema; else the source folder's when it does (a program run where
// it was built); else the installed folder, so that a missing file is named where an installed
// program looks for it. A folder that cannot be read counts as one without a schema.
std::filesystem::path resolveDataDir(const DataDirPlaces& places);
// The data folder of this program: resolveDataDir with the environment, /proc/self/exe and the
// places set when it was built.
std::filesystem::path dataDir();
// The web page's folder: web/ of the data folder where the program is installed, else the
// source folder's web/.
std::filesystem::path pageDir();

class Workspace {
 public:
  // Opens an existing QUARVO database. Throws UsageError when the file is missing, unreadable
  // or not a QUARVO database.
  static std::unique_ptr<Workspace> open(const std::filesystem::path& file);
  // Creates the schema in `file` (a new file, or an existing QUARVO database: idempotent).
  // Throws UsageError for a file that is not a QUARVO database.
  static std::unique_ptr<Workspace> init(const std::filesystem::path& file);

  host::Database& db() { return *db_; }
  // Seeds the demo data set once; returns false when it was already there.
  bool seedDemo();
  // Starts the session of `company`/`user` with `ui`.
  host::Session& startSession(host::UiDriver& ui, const std::string& company,
                              const std::string& user);
  host::Session& session() { return *session_; }

 private:
  explicit Workspace(std::unique_ptr<host::Database> db) : db_(std::move(db)) {}
  std::unique_ptr<host::Database> db_;
  std::unique_ptr<host::Session> session_;
};

std::string readFile(const std::filesystem::path& file);

}  // namespace quarvo::app
