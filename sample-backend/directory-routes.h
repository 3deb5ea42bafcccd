#pragma once

#include "sample-server.h"
#include "sample-settings.h"

#include <QByteArray>
#include <QString>

namespace corvane::sample {

// The provider directory: the fixtures under fixtures/directory/ (compiled in as
// ":/sample-backend/directory/...") and settings.directorySize generated doctors with
// their locations.
//   GET /api/v1/provider-search/doctors/options, /locations/options
//       The search options: sort orders, output modes, ranges and the field mappings
//       that name every query key of the list searches.
//   GET /api/v1/provider-search/doctors?..., /locations?...
//       A list search. Query keys (by the options' field mappings): longitude, latitude
//       (the search point; default the app's reference point), max_rows (default 50, at
//       most 500), max_radius_miles (the range; default the options' default),
//       sort_by_code (doctors APP soonest new-patient time, D distance, N last name,
//       R rating; locations D, N, R), output_mode, include_metadata, keyword (every word
//       somewhere in the name, specialties, places, types, services or conditions),
//       name_match (a doctor's name; for locations, a provider's), location_name (a
//       place's name), the list filters (specialties, services, ailments, insurances,
//       languages, location_type; doctors also affiliations, appointment_types: any of
//       the values), gender (F, M, X or the names), the yes-or-no filters (is_pcp,
//       sees_adults, open_now, accept_walk_ins, ...), provider_ids (the asker's own
//       providers: "on_my_careteam" 1), include_locations and include_pharmacies.
//       Unknown keys are ignored; a value that does not read answers 400.
//       Reply: {"search_type", "criteria": {"longitude", "latitude", "max_rows",
//       "max_radius_miles", "sort_by_code", "sort_description", "output_mode", and the
//       other keys as asked}, "matches": [list-form records with "distance" from the
//       search point], "filter_counts": [facets], "duration"} (+ "metadata" when asked).
//       Facets: {"clientProperty", "description", "filterType", "filterProperty",
//       "criteriaProperty", "options": {value: count}, "valueMap"}, with
//       "groupChildren" on groups (yes-or-no facets, options {"true": n, "false": m});
//       a pick-one facet starts with "All". A facet counts the matches of every other
//       facet's choice, so its counts show what another choice of its own would give.
//   GET /api/v1/provider-search/typeahead?keyword=...&max_rows=&include_doctors=
//       &include_locations=&include_metadata=&longitude=&latitude=&max_radius_miles=
//       {"typeahead_results": [{"group_name", "group_display_name", "match_string",
//       "id", "search_field", "search_value", "match_type_sequence", "match_type",
//       "distance"}], "criteria", "duration"}: the keyword itself, then specialties,
//       doctors, locations, pharmacies, location types, services and conditions that
//       hold it, within the range, the groups taking turns up to max_rows (default 10).
//   GET /api/v1/provider-search/detail?ID=...&longitude=...&latitude=...&include_metadata=...
//       {"ID", "id_type": "doctor"|"location", "duration", "detail"} (+ "metadata");
//       404 for an unknown ID. The fixtures' records come as they stand.
void registerDirectoryRoutes(SampleServer& server, const SampleSettings& settings);

// The bytes of one directory fixture: "doctors-options.json",
// "locations-options.json", "doctors.json" and "locations.json" (list-form
// records), "doctor-details.json" and "location-details.json" (detail-form
// records). Throws std::runtime_error when there is no such fixture.
QByteArray directoryFixture(const QString& fileName);

}  // namespace corvane::sample
