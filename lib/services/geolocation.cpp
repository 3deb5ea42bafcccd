#include "geolocation.h"

namespace corvane {

QCoro::Task<Position> GeoLocation::determineGeoLocation() { co_return Position{-118.18131, 33.78091}; }

QCoro::Task<GeoLocation> GeoLocation::create() {
  const Position position = co_await determineGeoLocation();
  co_return GeoLocation{position.longitude, position.latitude};
}

}  // namespace corvane
