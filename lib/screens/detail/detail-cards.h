#pragma once

// How the detail page's cards open a record: the practising locations of a doctor
// and the providers at a location are the shared compact cards
// (widgets/location-card.h, widgets/doctor-card.h), drawn on cards and opening
// through openDetailPage.

#include "models/searchBase-model.h"
#include "widgets/result-card-parts.h"

#include <QString>
#include <QWidget>

namespace corvane {

// Opens the detail page of `record` from `context` (WebContext::launchDetail); a
// failure is logged and ends there.
void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel);

// The look of the cards in the detail page's lists: on cards, the distance at 12.
inline constexpr CompactCardLook detailCardLook{.onCard = true, .distanceFontSize = 12};

}  // namespace corvane
