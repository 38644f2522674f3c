// `quarvo copy --to ADDRESS`: every table of the current database into an empty database of
// either store (a file, or a server's database), in one transaction on the target, so that a
// site moves from the embedded store to a server (or back) without losing a row.
//
// The target gets the schema first; then each table the two share is copied whole, row by row
// through the stores' interface (so each value keeps its kind, whatever the stores' types), in
// the table's key order. A table of the source that the schema does not know is named and left.
// The caller owns both databases; nothing is written to the source.
#pragma once

#include <iosfwd>
#include <string>

#include "host/table/Database.h"

namespace quarvo::app {

// Copies `source` into the empty database at `cible`. Throws UsageError when the target is not
// empty or cannot be opened; a failure while copying leaves the target as it was.
void copierBase(host::Database& source, const std::string& cible, std::ostream& out);

}  // namespace quarvo::app
