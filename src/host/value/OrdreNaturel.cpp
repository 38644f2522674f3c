#include "host/value/OrdreNaturel.h"

namespace quarvo::host {

namespace {

bool chiffre(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int comparerNaturel(std::string_view a, std::string_view b) {
  // Sorted rows mostly differ in their last sort entries: equal texts are the common case.
  if (a.size() == b.size() && a.compare(b) == 0) return 0;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (chiffre(a[i]) && chiffre(b[j])) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && chiffre(a[ei])) ++ei;
      while (ej < b.size() && chiffre(b[ej])) ++ej;
      // Compare the runs as numbers: leading zeros aside, the longer run is the larger.
      size_t si = i;
      size_t sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return i == a.size() ? -1 : 1;
}

}  // namespace quarvo::host
