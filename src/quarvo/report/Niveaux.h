// The level of each budget line the follow-up report shows when asked for levels: the line's
// position now (its budget against what its links consume, by the company's thresholds), the
// same as the positions of the lines' view give. The report's rows come grouped by line, so the
// last line weighed is kept; a piece's downstream pieces are read once for the whole report.
// Owns its cursors; REQUIRES: a session current on the calling thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quarvo/frame/Position.h"

namespace quarvo::report {

class NiveauxLignes {
 public:
  explicit NiveauxLignes(const std::string& societe);
  ~NiveauxLignes();
  // The level of budget line `ligne`; empty for a heading line ("STYLE" not 0), which has no
  // figures, or for a line that is not there.
  std::optional<frame::Niveau> niveau(const std::string& ligne);

 private:
  frame::Seuils seuils_;
  frame::PiecesAvalLues aval_;
  std::unique_ptr<host::Table> aflbud_;
  std::string ligne_;
  std::optional<frame::Niveau> niveau_;
};

// The mark of a level beside a budget line in the printed report ("  ▲ critique"); nothing below
// attention.
std::string marqueNiveau(std::optional<frame::Niveau> niveau);

}  // namespace quarvo::report
