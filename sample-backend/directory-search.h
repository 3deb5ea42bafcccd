#pragma once

#include "directory-data.h"
#include "sample-server.h"

#include <memory>

namespace corvane::sample {

enum class SearchKind { doctors, locations };

// The searches of the provider directory. The list searches read their query by the
// field mappings of the kind's search options (the same document the options route
// serves), so a parameter reaches the search under the query key the app is told to
// use. Every refusal is a 400 reply {"error": "..."}.
class DirectorySearch {
 public:
  explicit DirectorySearch(std::shared_ptr<const Directory> directory);

  // GET /api/v1/provider-search/doctors and /locations. See directory-routes.h.
  Reply listSearch(SearchKind kind, const Request& request) const;
  // GET /api/v1/provider-search/typeahead.
  Reply typeahead(const Request& request) const;
  // GET /api/v1/provider-search/detail.
  Reply detail(const Request& request) const;

  const Directory& directory() const { return *_directory; }

 private:
  struct Mappings;
  std::shared_ptr<const Directory> _directory;
  std::shared_ptr<const Mappings> _doctorMappings;
  std::shared_ptr<const Mappings> _locationMappings;
};

}  // namespace corvane::sample
