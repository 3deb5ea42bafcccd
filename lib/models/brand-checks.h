#pragma once

namespace corvane {

class Brand;

// Reads every value of a brand that the screens use (colours, logo paths, sign-in
// texts and switches, slides, dashboard sections) and throws std::runtime_error,
// naming the brand and the value, at the first one that does not read. Such a brand is
// left out when a document is read (a bad default brand refuses the document), so no
// screen meets the value later (in a constructor, a timer or a paint).
void checkBrandValues(const Brand& brand);

}  // namespace corvane
