/*
 * Supplies the fixed reference coordinates from SearchParameters, as a Position or, through
 * create(), as a GeoLocation.
 */
#include "geolocation.h"

#include "models/search-parameters-model.h"

namespace corvane {

QCoro::Task<Position> GeoLocation::determineGeoLocation() {
  // Longitude comes first in Position; swapped doubles would still compile.
  co_return Position{SearchParameters::referenceLongitude, SearchParameters::referenceLatitude};
}

QCoro::Task<GeoLocation> GeoLocation::create() {
  const Position position = co_await determineGeoLocation();
  co_return GeoLocation{position.longitude, position.latitude};
}

}  // namespace corvane
