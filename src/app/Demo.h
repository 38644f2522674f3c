// `quarvo demo`: builds a demo database in a fresh folder and walks through what the module
// does so far, in words a user follows. The database stays there to be opened afterwards; on a
// server (`base` a database's address, see host/table/Bases.h) it is that database, which must
// be empty, and the folder holds the demo's files.
#pragma once

#include <iosfwd>
#include <string>

namespace quarvo::app {

int runDemo(const std::string& dir, const std::string& base, std::ostream& out, std::ostream& err);

}  // namespace quarvo::app
