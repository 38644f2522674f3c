// `quarvo user add|list|remove|password|rights`: the users who may sign in to the web server, their
// passwords and their rights on the module (see web/Utilisateurs.h for where each is kept).
//
// A password comes from the first line of `--password-file` (its line end removed), or, without
// one, is typed twice at the terminal without being shown; a program with no terminal and no
// file is refused. What names no user, a user added twice, an empty password and a letter that
// is no right are usage errors (exit code 2) that change nothing. A database made before the
// users had a table of their own gets it on the first change.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "host/session/Session.h"

namespace quarvo::app {

struct UserOptions {
  std::string name;
  std::optional<std::string> rights;        // add: the rights letters, e.g. "VCM"
  std::optional<std::string> passwordFile;  // add, password: the file holding the password
};

int runUserAdd(host::Session& session, const UserOptions& o, std::ostream& out, std::ostream& err);
int runUserList(host::Session& session, std::ostream& out);
int runUserRemove(host::Session& session, const std::string& name, std::ostream& out);
int runUserPassword(host::Session& session, const UserOptions& o, std::ostream& out,
                    std::ostream& err);
// Replaces the rights of `o.name` with `*o.rights` (an empty text: no rights at all).
int runUserRights(host::Session& session, const UserOptions& o, std::ostream& out);

// The password held by the first line of `file`. Throws UsageError when the file cannot be read
// or that line is empty.
std::string readPasswordFile(const std::string& file);

}  // namespace quarvo::app
