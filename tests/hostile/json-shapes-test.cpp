// Replies shaped to make a JSON reader slow: one object with tens or hundreds of
// thousands of keys. Every reader stays linear: it takes at most three times the CPU
// time of a plain unordered parse of the same bytes, and keeps the keys in order.
#include "test-helpers.h"

#include "models/search-options-model.h"
#include "models/search-response-model.h"
#include "models/search-typeahead-model.h"
#include "services/search-doctors-service.h"
#include "utilities/json-limits.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace corvane;
using namespace corvane::testing;

namespace {

// CPU time of `work` in seconds; the fastest of `tries` runs.
double cpuSeconds(const std::function<void()>& work, int tries = 2) {
  double best = 1e9;
  for (int i = 0; i < tries; ++i) {
    const double start = threadSeconds();
    work();
    best = std::min(best, threadSeconds() - start);
  }
  return best;
}

// `"k0":0,"k1":1,...` until the text is `bytes` long.
std::string manyMembers(size_t bytes) {
  std::string members;
  members.reserve(bytes + 32);
  for (int i = 0; members.size() < bytes; ++i) {
    if (i) members += ',';
    members += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return members;
}

struct Reader {
  const char* name;
  // The reply around an object of many members.
  std::function<std::string(const std::string& members)> reply;
  // Reads the reply as the app does (a reader may refuse it: the time counts).
  std::function<void(const QByteArray& reply)> read;
};

std::string readerName(const Reader& r, size_t bytes) {
  return std::string(r.name) + " (" + std::to_string(bytes >> 20) + " MB)";
}

}  // namespace

TEST(ManyKeysInOneObject, EveryReaderStaysWithinThreeTimesAPlainParse) {
  const Reader readers[] = {
      {"parse and write back", [](const std::string& m) { return "{" + m + "}"; },
       [](const QByteArray& text) {
         const Json json = parseJsonChecked(text);
         ASSERT_EQ(json.begin().key(), "k0");
         ASSERT_EQ(json.at("k1234").get<int>(), 1234);
         ASSERT_EQ(json.dump().size(), static_cast<size_t>(text.size()));
       }},
      {"search reply criteria, quick and full read",
       [](const std::string& m) { return R"({"matches": [], "criteria": {)" + m + "}}"; },
       [](const QByteArray& text) {
         // As the list services read it: a quick first read, then the whole text.
         (void)SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 24);
         const SearchResponse whole = SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, text);
         ASSERT_EQ(whole.criteria.begin().key(), "k0");
       }},
      {"type-ahead reply", [](const std::string& m) { return R"({"typeahead_results": [], )" + m + "}"; },
       [](const QByteArray& text) {
         try {
           readTypeaheadReply(parseJsonChecked(text));
         } catch (const JsonReadError&) {
         }
       }},
      {"search options", [](const std::string& m) { return "{" + m + "}"; },
       [](const QByteArray& text) {
         try {
           SearchOptionsForType::fromReply(parseJsonChecked(text));
         } catch (const std::exception&) {
         }
       }},
  };
  for (const size_t bytes : {size_t(1) << 20, size_t(4) << 20}) {
    const std::string members = manyMembers(bytes);
    for (const Reader& reader : readers) {
      SCOPED_TRACE(readerName(reader, bytes));
      const QByteArray text = QByteArray::fromStdString(reader.reply(members));
      const std::string plainText = text.toStdString();
      const double plain = cpuSeconds([&] { [[maybe_unused]] const auto parsed = nlohmann::json::parse(plainText); });
      const double ours = cpuSeconds([&] { reader.read(text); });
      // A little slack for tiny timings on a busy machine.
      EXPECT_LE(ours, 3 * plain + 0.02) << "plain parse " << plain << " s, reader " << ours << " s";
      RecordProperty(
          readerName(reader, bytes) + " cpu_ms (plain, reader)",
          std::to_string(static_cast<int>(plain * 1000)) + ", " + std::to_string(static_cast<int>(ours * 1000)));
    }
  }
}

TEST(ManyKeysInOneObject, KeysKeepTheirOrderAndLookUpsStayRight) {
  // Past the size where the index starts, across its growth, and after removals.
  Json object = Json::object();
  for (int i = 999; i >= 0; --i) object["key" + std::to_string(i)] = i;
  ASSERT_EQ(object.size(), 1000u);
  EXPECT_EQ(object.begin().key(), "key999");
  EXPECT_EQ((--object.end()).key(), "key0");
  for (int i = 0; i < 1000; i += 37) EXPECT_EQ(object.at("key" + std::to_string(i)).get<int>(), i);
  EXPECT_FALSE(object.contains("key1000"));

  object.erase("key500");
  object.erase("key999");
  EXPECT_FALSE(object.contains("key500"));
  EXPECT_EQ(object.begin().key(), "key998");
  EXPECT_EQ(object.at("key499").get<int>(), 499);
  object["key500"] = -1;  // back, at the end
  EXPECT_EQ((--object.end()).key(), "key500");
  EXPECT_EQ(object.size(), 999u);

  // A copy keeps its own index; a duplicate key in a reply keeps its first place.
  const Json copy = object;
  EXPECT_EQ(copy.at("key500").get<int>(), -1);
  EXPECT_EQ(copy, object);
  const Json duplicates =
      parseJsonChecked(std::string_view(R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"a":11})"));
  EXPECT_EQ(duplicates.dump(), R"({"a":11,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10})");
}

// What a list reply costs the window's thread: only the quick first read, which stops
// at the first record past the ones shown (or gives up a little way into the text), so
// that it takes a few milliseconds at the reply's size cap however the reply is made.
TEST(ManyKeysInOneObject, AListReplyAtItsCapHoldsUpTheWindowBriefly) {
  const size_t cap = static_cast<size_t>(maxSearchReplyBytes) - 64;
  const std::string record = [] {
    Json doctor{{"provider_id", "p"},          {"name", "A Doctor"},
                {"accept_new_patients", true}, {"open_scheduling", true},
                {"video_visits", false},       {"is_pcp", true},
                {"is_specialist", false},      {"specialties", Json::array({"Cardiology"})}};
    return doctor.dump();
  }();
  const auto fill = [cap](std::string text, const std::string& item, const std::string& end) {
    text.reserve(cap);
    while (text.size() + item.size() + end.size() + 1 < cap) text += item + ",";
    return text + item + end;
  };
  std::string first24;
  for (int i = 0; i < 24; ++i) first24 += record + ",";
  const struct {
    const char* name;
    std::function<std::string()> text;
  } shapes[] = {
      {"many records", [&] { return fill(R"({"criteria": {}, "matches": [)", record, "]}"); }},
      {"24 records, then empty objects",
       [&] { return fill(R"({"criteria": {}, "matches": [)" + first24, "{}", "]}"); }},
      {"empty objects", [&] { return fill(R"({"criteria": {}, "matches": [)", "{}", "]}"); }},
      {"criteria with many keys", [&] { return R"({"matches": [], "criteria": {)" + manyMembers(cap - 64) + "}}"; }},
      {"one record with many keys",
       [&] { return R"({"criteria": {}, "matches": [{)" + manyMembers(cap - 64) + "}]}"; }},
      {"a long member before the matches",
       [&] { return fill(R"({"note": [)", "0", R"(], "criteria": {}, "matches": []})"); }},
      {"a list, not an object", [&] { return fill("[", "{}", "]"); }},
      {"deep lists",
       [&] {
         return fill(R"({"criteria": {}, "matches": [)",
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "]}");
       }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const QByteArray text = QByteArray::fromStdString(shape.text());
    ASSERT_LE(text.size(), maxSearchReplyBytes);
    const double cpu =
        cpuSeconds([&] { (void)SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 24); }, 1);
    // Measured at a few milliseconds: the bound leaves room for slow, busy machines.
    EXPECT_LT(cpu, 0.1) << cpu << " s";
    RecordProperty(std::string(shape.name) + " window_cpu_ms", static_cast<int>(cpu * 1000));
  }
}

// The whole reading of a list that fails at its 25th record (24 doctors, then millions
// of empty objects) stops building and noting records there: it passes over the rest
// of the text only to check it, in time linear in the text and with little memory.
TEST(ManyKeysInOneObject, AListThatFailsEarlyIsCheckedToItsEndWithoutKeepingItsRecords) {
  Json doctor{{"provider_id", "p"},    {"name", "A Doctor"}, {"accept_new_patients", true}, {"open_scheduling", true},
              {"video_visits", false}, {"is_pcp", true},     {"is_specialist", false}};
  std::string text = R"({"criteria": {}, "matches": [)";
  text.reserve(static_cast<size_t>(maxSearchReplyBytes));
  for (int i = 0; i < 24; ++i) text += doctor.dump() + ",";
  while (text.size() + 8 < static_cast<size_t>(maxSearchReplyBytes)) text += "{},";
  text += "{}]}";
  const QByteArray bytes = QByteArray::fromStdString(text);
  text = {};
  const std::string plainText(bytes.constData(), static_cast<size_t>(bytes.size()));
  // The floor: the text only checked, nothing built.
  const double plain = cpuSeconds([&] { EXPECT_TRUE(nlohmann::json::accept(plainText)); }, 1);
  std::string message;
  const double ours = cpuSeconds(
      [&] {
        try {
          SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, bytes);
        } catch (const JsonReadError& e) {
          message = e.what();
        }
      },
      1);
  EXPECT_EQ(message.rfind("SearchResponse.matches[24]", 0), 0u) << message;
  EXPECT_LE(ours, 4 * plain + 0.1) << "check alone " << plain << " s, whole read " << ours << " s";
  RecordProperty("24 doctors then empty objects cpu_ms (check alone, whole read)",
                 std::to_string(static_cast<int>(plain * 1000)) + ", " + std::to_string(static_cast<int>(ours * 1000)));
}
