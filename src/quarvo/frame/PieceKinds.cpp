/*
 * Lookups over kPieceKinds, each returning the first match in table order, and the caption of a
 * piece in a selection list.
 */
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::frame {

const PieceKind* kindOfTable(std::string_view name) {
  for (const auto& k : kPieceKinds) {
    // The empty test keeps a lookup of "" from matching the "DF" kind, whose component is empty.
    if (k.header == name || (!k.composant.empty() && k.composant == name)) return &k;
  }
  return nullptr;
}

int64_t rangPiece(std::string_view table) {
  const PieceKind* k = kindOfTable(table);
  // For example, "GAPECOM" gives 2, "GAPEBL" 3 and "GAPEFAC" 4, while time entries and unknown
  // tables give 0.
  return k != nullptr ? -k->typeCode : 0;
}

const PieceKind* kindOfTypeCode(int typeCode) {
  for (const auto& k : kPieceKinds) {
    if (k.typeCode != 0 && k.typeCode == typeCode) return &k;
  }
  return nullptr;
}

std::string legendePiece(std::string_view composant, const std::string& numero,
                         std::string_view typeFacture) {
  if (composant == "GAPECOM") return "BC " + numero;
  if (composant == "GAPEBL") return "BR " + numero;
  return (typeFacture == "F" ? "F " : "A ") + numero;
}

}  // namespace quarvo::frame
