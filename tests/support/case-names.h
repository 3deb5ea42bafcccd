#pragma once

// A parameterised case printed by its own name rather than its bytes, in failure
// messages. (CTest names never carry printed values: the tests are discovered
// with NO_PRETTY_VALUES, and a suite names its cases with a name generator.)

#include "utilities/color-theme.h"

#include <ostream>

namespace corvane {
inline void PrintTo(ColorTheme theme, std::ostream* os) { *os << (theme == ColorTheme::light ? "light" : "dark"); }
}  // namespace corvane

// Put after a case struct that has a `name`, in the struct's own namespace.
#define PRINTS_CASE_NAME(Case) \
  [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
