#pragma once

// The search tab's sort, range and filter dialogs. Each choice writes one parameter
// of the tab's bag, closes its dialog at once and runs the tab's search again
// (`refresh`). The dialogs keep no state of their own: they are built from the tab's
// state when they open.

#include "models/search-response-model.h"

#include <QWidget>

#include <functional>

class QDialog;

namespace corvane {

class ProviderSearchWidget;

namespace SearchDialogs {

// The sort orders of the tab's options, the response's order selected. A popup: a tap
// outside closes it without a change.
QDialog* sortDialog(ProviderSearchWidget& tab, std::function<void()> refresh);
// The ranges of the tab's options, the response's range selected.
QDialog* rangeDialog(ProviderSearchWidget& tab, std::function<void()> refresh);
// The full-screen dialog of the response's facets ("Refine your search results").
QDialog* filterDialog(ProviderSearchWidget& tab, std::function<void()> refresh);

// A facet's heading in the filter dialog; none when the facet is not shown.
QWidget* filterHeader(const SearchResponseFilters& facet);
// A facet's controls; none when the facet is not shown. A pick-multiple facet orders
// its options first (the ticked ones first). `done` runs after a choice: with true
// when a parameter was written (the dialog closes and searches again), with false
// when nothing changed (the dialog only closes).
QWidget* filterUI(ProviderSearchWidget& tab, SearchResponseFilters& facet, std::function<void(bool)> done);

}  // namespace SearchDialogs

}  // namespace corvane
