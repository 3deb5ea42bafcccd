#pragma once

#include <QCoroTask>

namespace corvane {

// A point on the map, in degrees.
struct Position {
  double longitude = 0;
  double latitude = 0;
};

struct GeoLocation {
  double lon = 0;
  double lat = 0;
  // The app's fixed reference point; it asks the device for nothing.
  static QCoro::Task<Position> determineGeoLocation();
  static QCoro::Task<GeoLocation> create();
};

}  // namespace corvane
