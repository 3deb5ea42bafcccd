#pragma once

// The detail page's lists of practising locations and of providers at a location are
// the shared compact cards (widgets/location-card.h, widgets/doctor-card.h), drawn on
// cards and opening through openDetailPage (web-context.h).

#include "models/search-base-model.h"
#include "widgets/result-card-parts.h"

#include <QString>
#include <QWidget>

namespace corvane {

// The look of the cards in the detail page's lists: on cards, the distance at 12.
inline constexpr CompactCardLook detailCardLook{.onCard = true, .distanceFontSize = 12};

}  // namespace corvane
