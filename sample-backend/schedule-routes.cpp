/*
 * Serves appointment schedules for the directory's doctors, computed from two JSON fixtures and
 * the current date. Registration loads the fixtures once into an immutable ScheduleData that the
 * route's handler shares. For each request scheduleReply() finds the doctor's index, checks the
 * open scheduling flag and has schedule() nest departments, specialties, visit types and slots.
 * sampleProviderSchedule() builds the same object for a given instant without the server. The
 * doctor's index also shapes which slots are missing, so reordering the directory fixture changes
 * the schedules.
 */
#include "schedule-routes.h"

#include "directory-routes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>

// Resources of a static library are registered by hand.
static void initScheduleFixtures() { Q_INIT_RESOURCE(schedule_fixtures); }

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

// Both ends count, so a schedule spans 3 + 1 + 27 = 31 days.
constexpr int pastDays = 3;
constexpr int futureDays = 27;

Json parse(const QByteArray& bytes) { return Json::parse(bytes.constData(), bytes.constData() + bytes.size()); }

// The zone of the schedule's times of day: UTC minus 8 hours all year.
const QTimeZone& scheduleZone() {
  static const QTimeZone zone(-8 * 3600);
  return zone;
}

// Anything but a string gives a null QString, where get() alone would throw a type error.
QString text(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

struct ScheduleData {
  Json templates;  // schedule-templates.json
  Json doctors;    // the directory's detail-form doctors

  // Reads and parses both fixtures at every call; a missing schedule fixture or malformed JSON
  // throws here, before any schedule is built.
  static std::shared_ptr<const ScheduleData> load() {
    auto data = std::make_shared<ScheduleData>();
    data->templates = parse(scheduleFixture(QStringLiteral("schedule-templates.json")));
    data->doctors = parse(directoryFixture(QStringLiteral("doctor-details.json")));
    return data;
  }

  // The index of the doctor with `providerId` in the directory, or -1.
  int doctorIndex(const std::string& providerId) const {
    // Entries whose provider_id is absent or not a string are passed over, and the first match
    // wins.
    for (size_t i = 0; i < doctors.size(); ++i) {
      const Json& id = doctors[i].value("provider_id", Json());
      if (id.is_string() && id.get_ref<const std::string&>() == providerId) return static_cast<int>(i);
    }
    return -1;
  }

  static bool hasOpenScheduling(const Json& doctor) {
    // The default covers a doctor without "flags"; the is_object() test covers "flags" being null,
    // on which value() would throw.
    const Json flags = doctor.value("flags", Json::object());
    return flags.is_object() && flags.value("open_scheduling", false) == true;
  }

  static bool offersVideoVisits(const Json& doctor) {
    const Json flags = doctor.value("flags", Json::object());
    return flags.is_object() && flags.value("video_visits", false) == true;
  }

  // The slots of one visit type template from `today` - pastDays to `today` +
  // futureDays (days of the schedule's zone). A few slots are left out as if taken;
  // which ones depends on the date, so every request of a day gives the same slots.
  static Json timeSlots(const Json& visitType, int doctorIndex, const QDate& today) {
    // Numbered as QDate::dayOfWeek() does, 1 for Monday to 7 for Sunday.
    QSet<int> weekdays;
    for (const Json& day : visitType.at("weekdays")) weekdays.insert(day.get<int>());
    Json out = Json::array();
    for (int offset = -pastDays; offset <= futureDays; ++offset) {
      const QDate date = today.addDays(offset);
      if (!weekdays.contains(date.dayOfWeek())) continue;
      int index = 0;
      for (const Json& timeText : visitType.at("times")) {
        const QTime time = QTime::fromString(text(timeText), QStringLiteral("HH:mm"));
        // Leaves out one of every five consecutive times. On 2025-03-05 (Julian day 2460740)
        // doctor 0 loses the times at index 0 and 5, as 2460740 and 2460775 divide by 5; doctor 1
        // loses index 2 (2460755).
        const bool taken = (date.toJulianDay() + index * 7 + doctorIndex) % 5 == 0;
        // Counted before the skip: otherwise the next time would repeat the same sum, and the rest
        // of the day would be taken too.
        ++index;
        if (taken) continue;
        const QDateTime local(date, time, scheduleZone());
        Json slot = Json::object();
        // Both fields name the same moment: 16:30 on 2025-03-05 is 2025-03-06T00:30:00Z in "utc",
        // already the next day, and 2025-03-05T16:30:00-08:00 in "dateTime".
        slot["utc"] = (local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + "Z").toStdString();
        slot["dateTime"] = local.toString(Qt::ISODate).toStdString();
        out.push_back(std::move(slot));
      }
    }
    return out;
  }

  Json specialty(const Json& doctor, int doctorIndex, const std::string& name, const QDate& today) const {
    const Json& known = templates.at("specialties");
    // A specialty the templates do not list still gets a schedule: its ID becomes "SP-" plus the
    // name, its short name and code null.
    const Json codes = known.contains(name) ? known.at(name) : Json::object();
    Json s = Json::object();
    s["epic_specialty_id"] = codes.value("epic_specialty_id", "SP-" + name);
    s["epic_specialty_name"] = name;
    s["provider_specialty_name"] = name;
    s["epic_specialty_name_short"] = codes.value("epic_specialty_name_short", Json());
    s["specialty_code"] = codes.value("specialty_code", Json());
    Json visitTypes = Json::array();
    for (const Json& visitTemplate : templates.at("visit_types")) {
      if (visitTemplate.value("video_only", false) && !offersVideoVisits(doctor)) continue;
      Json v = Json::object();
      for (const auto& [key, value] : visitTemplate.items()) {
        // These three keys steer the generation and stay out of the reply; every other template
        // key is copied as it is.
        if (key != "weekdays" && key != "times" && key != "video_only") v[key] = value;
      }
      v["time_slots"] = timeSlots(visitTemplate, doctorIndex, today);
      visitTypes.push_back(std::move(v));
    }
    s["visit_types"] = std::move(visitTypes);
    return s;
  }

  Json schedule(int doctorIndex, const QDateTime& now) const {
    const Json& doctor = doctors.at(static_cast<size_t>(doctorIndex));
    // The day is taken in the schedule's zone, not in UTC: at 03:00 UTC on 5 March it is still
    // 19:00 on 4 March there, and the window is counted from the 4th.
    const QDate today = now.toTimeZone(scheduleZone()).date();
    Json departments = Json::array();
    int departmentIndex = 0;
    for (const Json& location : doctor.value("locations", Json::array())) {
      Json d = Json::object();
      d["epic_department_id"] = location.value("epic_department_id", Json());
      d["location_id"] = location.value("location_id", Json());
      d["address"] = location.value("address", Json());
      // Alternates so that clients meet both forms: the first, third and fifth departments carry
      // instructions, those between them null.
      d["instructions"] = departmentIndex++ % 2 == 0 ? templates.at("department_instructions") : Json();
      Json specialties = Json::array();
      for (const Json& name : doctor.value("specialties", Json::array()))
        specialties.push_back(specialty(doctor, doctorIndex, name.get<std::string>(), today));
      d["specialties"] = std::move(specialties);
      departments.push_back(std::move(d));
    }
    Json s = Json::object();
    // provider_id and the whole name are required, and at() throws without them; the fields read
    // with value() become null when absent.
    s["provider_id"] = doctor.at("provider_id");
    s["epic_provider_id"] = doctor.value("epic_provider_id", Json());
    s["npi"] = doctor.value("npi", Json());
    s["name"] = doctor.at("name").at("whole_name");
    s["provider_website_url"] = doctor.value("urls", Json::object()).value("website_url", Json());
    s["departments"] = std::move(departments);
    return s;
  }
};

Reply scheduleReply(const ScheduleData& data, const Request& request) {
  QElapsedTimer timer;
  timer.start();
  // A missing ID and an empty one look the same here, and both give 400.
  const QString id = request.query.queryItemValue(QStringLiteral("ID"), QUrl::FullyDecoded);
  if (id.isEmpty()) return Reply::json(400, {{"error", "missing query parameter ID"}});
  const std::string key = id.toStdString();
  const int index = data.doctorIndex(key);
  if (index < 0) return Reply::json(404, {{"error", "no provider with ID " + key}});

  // Reads the timer when called, so the success reply calls it after schedule() to include that
  // work. 1234567 ns gives "1.235ms".
  const auto duration = [&timer] { return QString::number(timer.nsecsElapsed() / 1e6, 'f', 3).toStdString() + "ms"; };
  // A known doctor without open scheduling is answered with status 200, so a client has to look
  // for "error" in the body.
  if (!ScheduleData::hasOpenScheduling(data.doctors.at(static_cast<size_t>(index)))) {
    Json body = Json::object();
    body["duration"] = duration();
    body["error"] = "Provider " + key + " has no open scheduling";
    return Reply::json(200, body);
  }
  Json body = Json::object();
  body["ID"] = key;
  body["schedule"] = data.schedule(index, QDateTime::currentDateTimeUtc());
  body["duration"] = duration();
  return Reply::json(200, body);
}

}  // namespace

QByteArray scheduleFixture(const QString& fileName) {
  // Must come before the open: until the library's resources are registered, the path may not
  // exist and the open fails.
  initScheduleFixtures();
  QFile file(QStringLiteral(":/sample-backend/schedule/") + fileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no schedule fixture " + fileName.toStdString());
  return file.readAll();
}

// Loads the fixtures anew at each call. The result depends only on them, the ID and `now`, so a
// fixed `now` gives repeatable slots.
Json sampleProviderSchedule(const QString& providerId, const QDateTime& now) {
  const std::shared_ptr<const ScheduleData> data = ScheduleData::load();
  const int index = data->doctorIndex(providerId.toStdString());
  if (index < 0 || !ScheduleData::hasOpenScheduling(data->doctors.at(static_cast<size_t>(index)))) return Json(nullptr);
  return data->schedule(index, now);
}

void registerScheduleRoutes(SampleServer& server, const SampleSettings& settings) {
  Q_UNUSED(settings);
  // The handler holds its own reference to the data, which therefore outlives this call. A fixture
  // that fails to load throws before the route is added.
  const std::shared_ptr<const ScheduleData> data = ScheduleData::load();
  server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/scheduling/provider-schedule"),
               [data](const Request& request) { return scheduleReply(*data, request); });
}

}  // namespace corvane::sample
