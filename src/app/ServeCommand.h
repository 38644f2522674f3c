// The "serve" command: the module over HTTP (web/Serveur.h) on the command line's database and
// company, until SIGINT or SIGTERM.
//
//   quarvo [--db FILE] [--company CODE] serve [--bind ADDR] [--port N] [--idle SECONDS]
//                                             [--cookie-secure on|off]
//
// Prints one line, "listening on http://ADDR:PORT", once it listens; on a signal it stops
// taking requests, closes every screen (changes not saved are not written) and returns 0.
// Secure cookies are on unless the address is a loopback one.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace quarvo::app {

struct ServeOptions {
  std::string bind = "127.0.0.1";
  int port = 8080;
  int idle = 1800;
  std::string cookieSecure;  // "on", "off"; empty: by the address
};

int runServe(const std::string& db, const std::string& company, std::chrono::seconds wait,
             const ServeOptions& options, std::ostream& out);

}  // namespace quarvo::app
