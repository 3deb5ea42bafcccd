#pragma once

// Small pieces the routes share: a refusal reply and the text of a JSON value.

#include "sample-server.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace corvane::sample {

// A refusal: `status` with the body {"error": message}.
inline Reply refusal(int status, const std::string& message) {
  return Reply::json(status, nlohmann::ordered_json{{"error", message}});
}

// The text of a JSON string; empty for any other value.
inline QString qtext(const nlohmann::ordered_json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace corvane::sample
