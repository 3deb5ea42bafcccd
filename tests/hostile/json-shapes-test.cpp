// Replies shaped to make a JSON reader slow: one object with tens or hundreds of
// thousands of keys. Every reader stays linear: it takes at most three times the CPU
// time of a plain unordered parse of the same bytes, and keeps the keys in order.
#include "test-helpers.h"

#include "models/search-options-model.h"
#include "models/search-response-model.h"
#include "models/search-typeahead-model.h"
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

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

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
         // As the list services read it: a first read that is too large for the
         // window's thread gives way to a whole read on a worker.
         std::optional<SearchResponse> whole;
         try {
           SearchResponse preview = SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 24);
           whole = SearchResponse::completed(std::move(preview), std::nullopt, text);
         } catch (const SearchPreviewTooLarge&) {
           whole = SearchResponse::fromJson(std::nullopt, SearchResponseType::doctors,
                                            std::make_shared<const Json>(parseJsonChecked(text)));
         }
         ASSERT_EQ(whole->criteria.begin().key(), "k0");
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
      const double plain = cpuSeconds([&] { (void)nlohmann::json::parse(plainText); });
      const double ours = cpuSeconds([&] { reader.read(text); });
      // A little slack for tiny timings on a busy machine.
      EXPECT_LE(ours, 3 * plain + 0.02) << "plain parse " << plain << " s, reader " << ours << " s";
      RecordProperty(readerName(reader, bytes) + " cpu_ms (plain, reader)",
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
  const Json duplicates = parseJsonChecked(std::string_view(
      R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"a":11})"));
  EXPECT_EQ(duplicates.dump(), R"({"a":11,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10})");
}

// What a list reply costs the window's thread: only the quick first read, which
// stays well below a quarter of a second at the reply's size cap, however the reply
// is made.
TEST(ManyKeysInOneObject, AListReplyAtItsCapHoldsUpTheWindowBriefly) {
  const size_t cap = 24u << 20;
  std::string record = R"({"provider_id": "p", "name": "A Doctor", "specialties": ["Cardiology"]})";
  std::string manyMatches = R"({"criteria": {}, "matches": [)";
  while (manyMatches.size() + 2 * record.size() + 4 < cap) manyMatches += record + ",";
  manyMatches += record + "]}";
  const struct {
    const char* name;
    std::string text;
  } shapes[] = {
      {"criteria with many keys", R"({"matches": [], "criteria": {)" + manyMembers(cap - 64) + "}}"},
      {"one record with many keys", R"({"criteria": {}, "matches": [{)" + manyMembers(cap - 64) + "}]}"},
      {"many records", manyMatches},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const QByteArray text = QByteArray::fromStdString(shape.text);
    ASSERT_LE(text.size(), static_cast<qsizetype>(cap));
    const double cpu = cpuSeconds([&] {
      try {
        SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 24);
      } catch (const SearchPreviewTooLarge&) {
      } catch (const JsonReadError&) {
      }
    }, 1);
    EXPECT_LT(cpu, 0.25) << cpu << " s";
    RecordProperty(std::string(shape.name) + " window_cpu_ms", static_cast<int>(cpu * 1000));
  }
}
