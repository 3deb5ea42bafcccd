// Replies shaped to make a reader compare each entry with every earlier one: many
// field mappings in the search options, many doctors and appointments in the patient's
// record, many departments and locations in a schedule. Each reader keeps to a CPU-time
// bound far below what a scan per entry takes at the reply's size cap, and keeps order.
#include "test-helpers.h"

#include "models/patient-model.h"
#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"
#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "utilities/json-limits.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

using namespace corvane;
using namespace corvane::testing;

namespace {

// On a virtual machine the first touch of a fresh page can cost more than the reading
// itself; the allocator is told to keep the pages it frees, so that the fastest of a
// few runs measures the reader's own work.
class ReaderShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }

  // The doctors' query of the options' defaults, and the CPU time it takes to write.
  static std::pair<QString, double> defaultsQuery(const SearchOptionsForType& options) {
    QString url;
    const double cpu = cpuSeconds([&] {
      SearchDoctorsParameters parameters;
      parameters.initDefaults(options);
      url = parameters.searchDoctorsURL(QStringLiteral("https://api.example.org"), options.filterMapping);
    });
    return {url, cpu};
  }

  // CPU time of `work` in seconds: the fastest of `tries` runs.
  static double cpuSeconds(const std::function<void()>& work, int tries = 3) {
    double best = 1e9;
    for (int i = 0; i < tries; ++i) {
      const double start = threadSeconds();
      work();
      best = std::min(best, threadSeconds() - start);
    }
    return best;
  }
};

// `head`, then `entry(i)` for i = 0, 1, ... joined by commas, then `tail`: as many
// entries as keep the text within `bytes`.
std::string filled(const std::string& head, const std::function<std::string(int)>& entry, const std::string& tail,
                   size_t bytes) {
  std::string text = head;
  text.reserve(bytes);
  for (int i = 0;; ++i) {
    const std::string next = entry(i);
    if (text.size() + next.size() + 1 + tail.size() > bytes) break;
    if (i) text += ',';
    text += next;
  }
  return text + tail;
}

struct Shape {
  const char* name;
  std::string text;
  double boundSeconds;
};

std::string shapeName(const Shape& shape) {
  return std::string(shape.name) + " (" + std::to_string(shape.text.size() >> 10) + " KB)";
}

const std::string kOptionsHead = R"({"sort_by_code":[],"output_mode":[],"max_radius_miles":[],"fieldMappings":{)";

std::string key(int i) { return "k" + std::to_string(i); }

}  // namespace

// The options reply is read on the window's thread after every sign-in.
TEST_F(ReaderShapes, SearchOptionsWithManyFieldMappingsReadInLinearTime) {
  const size_t mib = size_t(1) << 20;
  const Shape shapes[] = {
      {"empty mappings",
       filled(
           kOptionsHead, [](int i) { return "\"" + key(i) + "\":{}"; }, "}}", mib),
       0.5},
      {"empty mappings at the cap",
       filled(
           kOptionsHead, [](int i) { return "\"" + key(i) + "\":{}"; }, "}}", 2 * mib),
       1.0},
      {"mappings with a label and a default",
       filled(
           kOptionsHead,
           [](int i) { return "\"" + key(i) + R"(":{"dataType":"int","description":"L","defaultValue":1})"; }, "}}",
           2 * mib),
       1.0},
      {"one mapping repeated",
       filled(
           kOptionsHead, [](int) { return std::string(R"("k":{"description":"L"})"); }, "}}", 2 * mib),
       1.0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shapeName(shape));
    // As the service reads it: the reply parsed, then read (each run gives back all it took).
    const double cpu = cpuSeconds([&] { (void)SearchOptionsForType::fromReply(parseJsonChecked(shape.text)); });
    EXPECT_LT(cpu, shape.boundSeconds) << cpu << " s";
    RecordProperty(shapeName(shape) + " cpu_ms", static_cast<int>(cpu * 1000));

    // In the reply's order, each found by its client property.
    const Json reply = parseJsonChecked(shape.text);
    const SearchOptionsForType options = SearchOptionsForType::fromReply(reply);
    const Json& mappings = reply.at("fieldMappings");
    ASSERT_EQ(options.filterMapping.size(), static_cast<qsizetype>(mappings.size()));
    ASSERT_EQ(options.filterMapping.begin()->clientProperty, QString::fromStdString(mappings.begin().key()));
    const std::string last = (--mappings.end()).key();
    EXPECT_EQ((options.filterMapping.end() - 1)->clientProperty, QString::fromStdString(last));
    ASSERT_NE(options.filterMapping.find(QString::fromStdString(last)), nullptr);
    EXPECT_EQ(options.filterMapping.find(QString::fromStdString(last))->clientProperty, QString::fromStdString(last));
    EXPECT_EQ(options.filterMapping.find(QStringLiteral("absent")), nullptr);
    EXPECT_EQ(options.fieldDescription().size(), options.filterMapping.size());
  }
}

// A mapping's default goes into the parameter bag, and every entry of the bag looks
// up its mapping when the query is written.
TEST_F(ReaderShapes, ManyMappingDefaultsGiveTheQueryInLinearTime) {
  const std::string text = filled(
      kOptionsHead,
      [](int i) { return "\"" + key(i) + R"(":{"dataType":"int","defaultValue":)" + std::to_string(i) + "}"; }, "}}",
      size_t(2) << 20);
  const SearchOptionsForType options = SearchOptionsForType::fromReply(parseJsonChecked(text));
  const auto [url, cpu] = defaultsQuery(options);
  EXPECT_LT(cpu, 1.0) << cpu << " s";
  RecordProperty("query of many defaults cpu_ms", static_cast<int>(cpu * 1000));
  EXPECT_TRUE(url.contains(QStringLiteral("?k0=0&k1=1&k2=2&"))) << url.left(200).toStdString();
  const QString lastKey = QString::fromStdString(key(static_cast<int>(options.filterMapping.size()) - 1));
  EXPECT_TRUE(url.endsWith("&" + lastKey + "=" + lastKey.mid(1))) << url.right(200).toStdString();
}

// A list parameter's default as long as the reply allows, over a value map as long:
// each value finds its query text without a pass over the map, and the last entry of
// the map that gives a value still wins.
TEST_F(ReaderShapes, AListDefaultOverALargeValueMapGivesTheQueryInLinearTime) {
  const int count = 40000;
  std::string valueMap = "{";
  std::string defaults = "[";
  for (int i = 0; i < count; ++i) {
    valueMap += (i ? ",\"q" : "\"q") + std::to_string(i) + "\":\"v" + std::to_string(i) + "\"";
    defaults += (i ? ",\"v" : "\"v") + std::to_string(i) + "\"";
  }
  valueMap += R"(,"again":"v7"})";
  defaults += R"(,"unmapped"])";
  const std::string text = kOptionsHead + R"("specialties":{"dataType":"string[]","valueMap":)" + valueMap +
                           R"(,"defaultValue":)" + defaults + "}}}";
  const SearchOptionsForType options = SearchOptionsForType::fromReply(parseJsonChecked(text));
  const auto [url, cpu] = defaultsQuery(options);
  EXPECT_LT(cpu, 1.0) << cpu << " s";
  RecordProperty("list default over a large value map cpu_ms", static_cast<int>(cpu * 1000));
  EXPECT_TRUE(url.contains(QStringLiteral("?specialties=q0&specialties=q1&"))) << url.left(200).toStdString();
  EXPECT_TRUE(url.contains(QStringLiteral("&specialties=again&specialties=q8&"))) << "the last entry wins";
  EXPECT_TRUE(url.endsWith(QStringLiteral("&specialties=q39999&specialties=unmapped"))) << url.right(200).toStdString();
}

// The patient's record (up to 8 MB) and the providers it names, each once.
TEST_F(ReaderShapes, PatientRecordWithManyProvidersReadsInLinearTime) {
  const size_t cap = size_t(8) << 20;
  const std::string head = R"({"patient_id":"1","user_name":"u","appointments":[],"care_team":[)";
  const auto doctor = [](const std::string& id) {
    return R"({"provider_id":")" + id +
           R"(","name":"N","accept_new_patients":true,"open_scheduling":true,"video_visits":false,"is_pcp":false,"is_specialist":false})";
  };
  const Shape shapes[] = {
      {"distinct doctors",
       filled(
           head, [&](int i) { return doctor(key(i)); }, "]}", cap),
       3.0},
      {"one doctor repeated",
       filled(
           head, [&](int) { return doctor("same"); }, "]}", cap),
       3.0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shapeName(shape));
    const Json reply = parseJsonChecked(shape.text);
    QStringList ids;
    const double cpu = cpuSeconds([&] { ids = Patient::fromJson(reply).distinctProviderIds(); }, 2);
    EXPECT_LT(cpu, shape.boundSeconds) << cpu << " s";
    RecordProperty(shapeName(shape) + " cpu_ms", static_cast<int>(cpu * 1000));
    const size_t doctors = reply.at("care_team").size();
    if (shape.text.find("\"same\"") != std::string::npos) {
      EXPECT_EQ(ids, QStringList{QStringLiteral("same")});
    } else {
      // Each once, in the care team's order (by name, then as read: all names are equal).
      ASSERT_EQ(ids.size(), static_cast<qsizetype>(doctors));
      EXPECT_EQ(ids.first(), QStringLiteral("k0"));
      EXPECT_EQ(ids.last(), QString::fromStdString(key(static_cast<int>(doctors) - 1)));
    }
  }
}

// A schedule (up to 4 MB) binds each department to the doctor's location of its ID
// (from a detail reply of up to 2 MB); its specialties are listed each once.
TEST_F(ReaderShapes, ScheduleWithManyDepartmentsReadsInLinearTime) {
  const size_t mib = size_t(1) << 20;
  const std::string detail =
      filled(R"({"provider_id":"P","locations":[)",
             [](int i) { return R"({"location_id":")" + key(i) + R"(","coordinates":{}})"; }, "]}", 2 * mib);
  const Doctor doctor = Doctor::fromDetailJson(parseJsonChecked(detail));
  const int locations = static_cast<int>(doctor.locations().size());
  const std::string head =
      R"({"schedule":{"provider_id":"P","epic_provider_id":"E","npi":"1","name":"N","departments":[)";
  const auto department = [&](int i) {
    return R"({"epic_department_id":")" + key(i) + R"(","location_id":")" + key(locations - 1 - i % locations) +
           R"(","specialties":[{"epic_specialty_id":"S","epic_specialty_name":")" + key(i) + R"("}]})";
  };
  const std::string text = filled(head, department, "]}}", 4 * mib);
  const Json reply = parseJsonChecked(text);
  ProviderScheduleResponse response;
  QList<ScheduleSpecialtyPtr> specialties;
  const double cpu = cpuSeconds(
      [&] {
        response = ProviderScheduleResponse::fromResponse(reply, 200, doctor);
        specialties = response.schedule->specialties();
      },
      2);
  EXPECT_LT(cpu, 1.0) << cpu << " s";
  RecordProperty("schedule of many departments cpu_ms", static_cast<int>(cpu * 1000));

  const QList<ScheduleDepartmentPtr>& departments = response.schedule->departments;
  ASSERT_EQ(departments.size(), static_cast<qsizetype>(reply.at("schedule").at("departments").size()));
  const auto locationOf = [](const ScheduleDepartmentPtr& d) { return d->location->locationId.value_or(QString()); };
  EXPECT_EQ(locationOf(departments.first()), QString::fromStdString(key(locations - 1)));
  EXPECT_EQ(locationOf(departments.last()),
            QString::fromStdString(key(locations - 1 - static_cast<int>(departments.size() - 1) % locations)));
  ASSERT_EQ(specialties.size(), departments.size());
  EXPECT_EQ(specialties.last()->epicSpecialtyName,
            QString::fromStdString(key(static_cast<int>(departments.size()) - 1)));
}
