#pragma once

// CTest lists a parameterised test with its parameter printed after the name;
// these printers make that the case's own name rather than its bytes, so the
// names stay the same from build to build.

#include "utilities/color-theme.h"

#include <ostream>

namespace corvane {
inline void PrintTo(ColorTheme theme, std::ostream* os) { *os << (theme == ColorTheme::light ? "light" : "dark"); }
}  // namespace corvane

// Put after a case struct that has a `name`, in the struct's own namespace.
#define PRINTS_CASE_NAME(Case) \
  [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
