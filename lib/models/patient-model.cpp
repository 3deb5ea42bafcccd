/*
 * Converts a patient's JSON record into value types and back, and sorts, groups and queries what
 * was read. Patient::fromJson hands each list to its list class, which reads the entries one by
 * one and orders them; toJson walks the same tree the other way, under keys the readers accept.
 * Fields are filled in reading order, so a record whose reading failed keeps what came before the
 * fault, and reading a field that was never set throws. Failures inside a list are logged and
 * contained there, while one in the patient's own fields is logged and thrown on. Appointments are
 * also put into buckets around a current time taken from one replaceable clock.
 */
#include "patient-model.h"

#include "utilities/app-log.h"
#include "utilities/extensions.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace corvane {

namespace {

// A reader failure of the patient's record: the log line names the key path and the
// kind of fault, never the value that was refused (it may be the patient's data).
void logReadError(const QString& message, const std::exception& error,
                  CustomLogger::Where where = CustomLogger::Where::current()) {
  // Only JsonReadError is logged through withoutValue(). Any other exception is logged as it
  // stands, so a new error type that carries a refused value needs its own branch here.
  if (const auto* read = dynamic_cast<const JsonReadError*>(&error)) {
    clog.exceptionError(message, read->withoutValue(), StackTrace::current(), where);
  } else {
    clog.exceptionError(message, error, StackTrace::current(), where);
  }
}

// A function-local static, because listValue returns a reference and needs a null that outlives
// the call.
const Json& nullJson() {
  static const Json value(nullptr);
  return value;
}

// ---- Values ----

std::optional<QDateTime> readIsoDateTime(const JsonFields& f, std::string_view key) {
  // An absent or null date is no error and gives an empty optional; only a value of the wrong type
  // or a malformed text fails.
  const Json* v = f.present(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) f.typeError(key, "string", *v);
  const QString text = jsonText(*v);
  try {
    return parseIso8601(text);
  } catch (const std::invalid_argument&) {
    // The parser's exception is turned into a reader failure that names the key. The refused text
    // goes with it, which is why such errors are logged through logReadError.
    f.fail(key, "Invalid date format", text.toStdString());
  }
}

// Writes a missing date as null, so the key is still there and readIsoDateTime turns it back into
// an empty optional.
Json dateTimeJson(const std::optional<QDateTime>& value) {
  return value ? Json(toIso8601String(*value).toStdString()) : Json(nullptr);
}

// The array under `key` (or, when it is absent or null, under `alternateKey`), or
// null when neither holds a value. Anything else is a bad value of `key`.
const Json& listValue(const JsonFields& f, std::string_view key, std::string_view alternateKey = {}) {
  const Json* v = f.present(key);
  std::string_view used = key;
  // The alternate key is tried only when the first holds no value. A text under "phone" is
  // therefore an error even if "phone_numbers" holds a good array.
  if (!v && !alternateKey.empty()) {
    v = f.present(alternateKey);
    used = alternateKey;
  }
  if (!v) return nullJson();
  // `used` makes the error name the key whose value was really looked at, not the one tried first.
  if (!v->is_array()) f.typeError(used, "array", *v);
  return *v;
}

// Compares UTF-16 code units, not language rules, so upper case comes before lower case: "Zoe" (Z
// is 90) sorts ahead of "adam" (a is 97).
bool textLess(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; }

// Texts in the order they were first added, each once; adding one takes constant time.
class DistinctTexts {
 public:
  void add(const QString& text) {
    // QSet::insert does not tell whether the text was new, so the size before and after does, with
    // one lookup instead of two. Adding "a", "b", "a" leaves the list "a", "b".
    const qsizetype before = seen_.size();
    seen_.insert(text);
    if (seen_.size() != before) texts_.append(text);
  }
  // Moves the list out but leaves seen_ filled, so the object is finished after this call: a text
  // added before would not be added again.
  QStringList take() { return std::move(texts_); }

 private:
  QSet<QString> seen_;
  QStringList texts_;
};

// Reads a list class's entries: `json` is an array or null. Each entry must be an
// object and is read with `read` and appended; a list of two or more is then sorted
// by `less`. The sort keys are read first with `checkKey` (which throws for an unset
// key), so a failure leaves the list in the order read and no comparison ever throws
// part-way through a sort. Every failure is logged with `message`; the list keeps the
// entries appended until then.
template <typename Item, typename Read, typename CheckKey, typename Less>
QList<Item> readList(const Json& json, const char* listName, const char* message, Read read, CheckKey checkKey,
                     Less less) {
  QList<Item> items;
  if (json.is_null()) return items;
  // Thrown outside the try block, so a value that is no array reaches the caller instead of being
  // logged as a bad entry. Callers that go through listValue have already ruled this out.
  if (!json.is_array())
    throw JsonReadError(listName, {}, std::string("type must be array, but is ") + json.type_name());
  try {
    // get_ref gives the stored array itself, without a copy; it stays valid because `json` is only
    // read here.
    const auto& entries = json.get_ref<const Json::array_t&>();
    for (size_t i = 0; i < entries.size(); ++i) {
      const Json& entry = entries[i];
      if (!entry.is_object()) {
        // The error gives the zero-based position, such as "[2]" for the third entry, and the type
        // found, but not the entry's content.
        throw JsonReadError(listName, "[" + std::to_string(i) + "]",
                            std::string("type must be object, but is ") + entry.type_name());
      }
      items.append(read(entry));
    }
    // A single entry needs no order, so its key is not checked either: an entry with an unset key
    // is kept without a log line when it is alone.
    if (items.size() > 1) {
      for (const Item& item : items) checkKey(item);
      // The stable sort keeps entries with equal keys in the order of the record, so the same
      // input gives the same list each time.
      std::stable_sort(items.begin(), items.end(), less);
    }
  } catch (const std::exception& e) {
    // The first failure ends the reading. If the third of four entries is a number, the list holds
    // the first two, unsorted, and the fourth is not looked at.
    logReadError(message, e);
  }
  return items;
}

// Reads the entries of a plain list (a relation's phone numbers or e-mail
// addresses) into `out`, appending as it goes; failures reach the caller.
template <typename Item, typename Read>
void readPlainList(const JsonFields& f, std::string_view key, std::string_view alternateKey, QList<Item>& out,
                   Read read) {
  const Json& list = listValue(f, key, alternateKey);
  // With no value under either key, `out` stays as the caller prepared it, which is an empty list
  // for both uses in PatientRelation.
  if (list.is_null()) return;
  const auto& entries = list.get_ref<const Json::array_t&>();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_object()) f.typeError(JsonFields::indexed(key, i), "object", entries[i]);
    out.append(read(entries[i]));
  }
}

// ---- Embedded directory records ----

// A doctor as Doctor::toJson writes it carries "whole_name" in place of the list
// form's "name", its soonest time at the top level and the care-team mark as a
// boolean. Such an object is brought back to the list form before it is read, so
// a written record reads back whole.
Json listFormDoctor(const Json& json) {
  // Anything that is not clearly the written form passes through unchanged, including values that
  // are no object, so Doctor::fromJson gets to judge them.
  if (!json.is_object() || json.contains("name") || !json.contains("whole_name")) return json;
  Json j = json;
  j["name"] = j["whole_name"];
  // Wraps the top-level time one level deeper, so {"soonest_new_patient": t} gains
  // "calculated_soonest": {"soonest_new_patient": t}. An existing "calculated_soonest" wins and is
  // not overwritten.
  if (!j.contains("calculated_soonest") && j.contains("soonest_new_patient")) {
    j["calculated_soonest"] = Json{{"soonest_new_patient", j["soonest_new_patient"]}};
  }
  // Only a boolean is changed, to 1 or 0; a mark that is already a number is left alone.
  if (auto it = j.find("on_my_careteam"); it != j.end() && it->is_boolean()) *it = it->get<bool>() ? 1 : 0;
  return j;
}

// Care-team and appointment doctors are both read through here, so either place accepts the list
// form and the written form. The keyword tells Doctor::fromJson which place it is reading for.
Doctor readDoctor(const QString& keyword, const Json& json) { return Doctor::fromJson(keyword, listFormDoctor(json)); }

// Doctor::toJson followed by the list-form keys it does not write, so that nothing
// of a care-team or appointment doctor is lost when the record is written.
Json writeDoctor(const Doctor& doctor) {
  // These keys have to stay in step with listFormDoctor: together the two let a doctor go out and
  // come back.
  Json j = doctor.toJson();
  j["epic_provider_id"] = toJsonValue(doctor.epicProviderId);
  j["address"] = doctor.address ? doctor.address->toJson() : Json(nullptr);
  j["uses_health_systems_emr"] = doctor.usesHealthSystemsEmr;
  return j;
}

// Gives the word "null" for display text; JSON output uses toJsonValue instead.
QString orNull(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

// The clock of the appointment buckets.
PatientAppointment::Clock& appointmentClock() {
  // Built on first use and shared by all appointments. It starts out empty, which
  // PatientAppointment::now() takes to mean the system time.
  static PatientAppointment::Clock clock;
  return clock;
}

// 604,800,000 milliseconds. The buckets therefore reach seven times 24 hours each way and do not
// snap to midnight.
constexpr qint64 sevenDaysMs = 7LL * 24 * 60 * 60 * 1000;

}  // namespace

// Tells three cases apart: no value gives "null", a value that is no valid date gives "Invalid
// date", and the rest is formatted to the millisecond.
QString dateTimeDebugText(const std::optional<QDateTime>& value) {
  if (!value) return QStringLiteral("null");
  if (!value->isValid()) return QStringLiteral("Invalid date");
  static const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
  // Local times are printed as they are, without a zone mark. Others are converted first, so 14:30
  // at two hours ahead of UTC prints as 12:30:00.000Z.
  if (value->timeSpec() == Qt::LocalTime) return value->toString(pattern);
  return value->toUTC().toString(pattern) + QLatin1Char('Z');
}

// ---------------------------------------------------------------------------
// Names, phone numbers, e-mail addresses, addresses, relations
// ---------------------------------------------------------------------------

PatientName PatientName::fromJson(const Json& json) {
  // The object is returned even when reading fails. A key that is absent sets its field to "no
  // value", whereas a failure leaves that field and the later ones unset, and those throw when
  // read.
  PatientName n;
  try {
    JsonFields f(json, "PatientName");
    n.wholeName = f.optString("whole_name");
    n.firstName = f.optString("first_name");
    n.middleName = f.optString("middle_name");
    n.lastName = f.optString("last_name");
    n.suffix = f.optString("suffix");
    n.credentialsAbbr = f.optString("credentials_abbr");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientName", e);
  }
  return n;
}

// Writes each key even when it has no value, as null. The getters throw for an unset field, so a
// name that was read only in part cannot be written as if it were complete.
Json PatientName::toJson() const {
  Json j = Json::object();
  j["whole_name"] = toJsonValue(wholeName());
  j["first_name"] = toJsonValue(firstName());
  j["middle_name"] = toJsonValue(middleName());
  j["last_name"] = toJsonValue(lastName());
  j["suffix"] = toJsonValue(suffix());
  j["credentials_abbr"] = toJsonValue(credentialsAbbr());
  return j;
}

PatientPhoneNumber PatientPhoneNumber::fromJson(const Json& json) {
  PatientPhoneNumber p;
  try {
    JsonFields f(json, "PatientPhoneNumber");
    // The ID is optional here, unlike that of an e-mail address or a postal address, so a number
    // without one still reads whole.
    p.id = f.optString("id");
    // Required. When it is bad, the ID read before it is kept, while the number and the type stay
    // unset.
    p.phoneNumber = f.string("phone_number");
    p.type = f.optString("phone_type");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientPhoneNumber", e);
  }
  return p;
}

Json PatientPhoneNumber::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["phone_number"] = toJsonValue(phoneNumber());
  j["phone_type"] = toJsonValue(type());
  return j;
}

PatientEmailAddress PatientEmailAddress::fromJson(const Json& json) {
  PatientEmailAddress e;
  try {
    JsonFields f(json, "PatientEmailAddress");
    // Read first and required, so an entry without an ID also has no address text. In a list of
    // two or more, the key check then fails and the list stays in the order read.
    e.id = f.string("id");
    e.emailAddress = f.string("email_address");
    e.type = f.optString("email_type");
  } catch (const std::exception& error) {
    logReadError("Error parsing PatientEmailAddress", error);
  }
  return e;
}

Json PatientEmailAddress::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["email_address"] = toJsonValue(emailAddress());
  j["email_type"] = toJsonValue(type());
  return j;
}

PatientAddress PatientAddress::fromJson(const Json& json) {
  PatientAddress a;
  try {
    JsonFields f(json, "PatientAddress");
    a.id = f.string("id");
    // The list of addresses sorts by this field, so it is required, while the second line may be
    // missing.
    a.address1 = f.string("address_line_1");
    a.address2 = f.optString("address_line_2");
    a.city = f.string("city");
    a.state = f.string("state");
    a.zip = f.string("zip");
    a.type = f.optString("address_type");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAddress", e);
  }
  return a;
}

Json PatientAddress::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["address_line_1"] = toJsonValue(address1());
  j["address_line_2"] = toJsonValue(address2());
  j["city"] = toJsonValue(city());
  j["state"] = toJsonValue(state());
  j["zip"] = toJsonValue(zip());
  j["address_type"] = toJsonValue(type());
  return j;
}

PatientRelation PatientRelation::fromJson(const Json& json) {
  PatientRelation r;
  try {
    JsonFields f(json, "PatientRelation");
    r.id = f.string("id");
    r.patientId = f.string("patient_id");
    r.name = f.optObject("name", PatientName::fromJson);
    r.relationship = f.optString("relationship");
    // Sets the field to an empty list before filling it, so that get() has a list to append to and
    // a relation without numbers ends with an empty list rather than an unset field.
    r.phoneNumbers = QList<PatientPhoneNumber>{};
    // Appends straight into the field, so numbers read before a bad entry are kept. The failure
    // then leaves this block, and the e-mail list is not reached. These entries keep the order of
    // the record; they are not sorted like the patient's own numbers.
    readPlainList(f, "phone", "phone_numbers", r.phoneNumbers.get(), PatientPhoneNumber::fromJson);
    r.emailAddresses = QList<PatientEmailAddress>{};
    readPlainList(f, "email", "email_addresses", r.emailAddresses.get(), PatientEmailAddress::fromJson);
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientRelation", e);
  }
  return r;
}

Json PatientRelation::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["patient_id"] = toJsonValue(patientId());
  j["name"] = name() ? name()->toJson() : Json(nullptr);
  j["relationship"] = toJsonValue(relationship());
  // Both lists are written under the longer key, which the reader tries second, so a written
  // relation reads back with them.
  j["phone_numbers"] = arrayOf(phoneNumbers());
  j["email_addresses"] = arrayOf(emailAddresses());
  return j;
}

// ---------------------------------------------------------------------------
// List classes
// ---------------------------------------------------------------------------

PatientPhoneNumbers PatientPhoneNumbers::fromJson(const Json& json) {
  PatientPhoneNumbers list;
  list.phoneNumbers = readList<PatientPhoneNumber>(
      json, "PatientPhoneNumbers", "Error parsing PatientPhoneNumbers", PatientPhoneNumber::fromJson,
      [](const PatientPhoneNumber& p) { (void)p.phoneNumber(); },
      [](const PatientPhoneNumber& a, const PatientPhoneNumber& b) {
        // Numbers are compared as text, so punctuation counts: "(212) 555" comes before "212 555",
        // since "(" sorts ahead of the digits.
        return textLess(a.phoneNumber(), b.phoneNumber());
      });
  return list;
}

Json PatientPhoneNumbers::toJson() const { return arrayOf(phoneNumbers); }

// Each entry reads its own fields and logs its own failure, so an incomplete address shows up here
// only through the key check, when there is something to sort.
PatientEmailAddresses PatientEmailAddresses::fromJson(const Json& json) {
  PatientEmailAddresses list;
  list.emailAddresses = readList<PatientEmailAddress>(
      json, "PatientEmailAddresses", "Error parsing PatientEmailAddresses", PatientEmailAddress::fromJson,
      [](const PatientEmailAddress& e) { (void)e.emailAddress(); },
      [](const PatientEmailAddress& a, const PatientEmailAddress& b) {
        return textLess(a.emailAddress(), b.emailAddress());
      });
  return list;
}

Json PatientEmailAddresses::toJson() const { return arrayOf(emailAddresses); }

// Sorts by the first address line as text, not by house number: "10 Elm St" comes before "9 Oak
// St" because "1" is less than "9".
PatientAddresses PatientAddresses::fromJson(const Json& json) {
  PatientAddresses list;
  list.addresses = readList<PatientAddress>(
      json, "PatientAddresses", "Error parsing PatientAddresses", PatientAddress::fromJson,
      [](const PatientAddress& a) { (void)a.address1(); },
      [](const PatientAddress& a, const PatientAddress& b) { return textLess(a.address1(), b.address1()); });
  return list;
}

Json PatientAddresses::toJson() const { return arrayOf(addresses); }

namespace {
// The sort key of a relation: its name's whole name, which must be there.
const QString& relationSortKey(const PatientRelation& relation) {
  // The returned reference points into the relation, so it is good only while that relation lives
  // and stays where it is. The comparisons in PatientRelations::fromJson use it at once.
  const std::optional<PatientName>& name = relation.name();
  // The message names the relation by its ID, since there is no name to give. readList catches and
  // logs it.
  if (!name) throw std::runtime_error("PatientRelation " + relation.id().toStdString() + " has no name");
  const std::optional<QString>& wholeName = name->wholeName();
  if (!wholeName) throw std::runtime_error("PatientRelation " + relation.id().toStdString() + " has no whole name");
  return *wholeName;
}
}  // namespace

// The key check and the comparison share relationSortKey, so a relation that passed the check
// cannot throw during the sort. One relation without a whole name leaves the entire list in the
// order read.
PatientRelations PatientRelations::fromJson(const Json& json) {
  PatientRelations list;
  list.relations = readList<PatientRelation>(
      json, "PatientRelations", "Error parsing PatientRelations", PatientRelation::fromJson,
      [](const PatientRelation& r) { (void)relationSortKey(r); },
      [](const PatientRelation& a, const PatientRelation& b) {
        return textLess(relationSortKey(a), relationSortKey(b));
      });
  return list;
}

Json PatientRelations::toJson() const { return arrayOf(relations); }

PatientCareTeam PatientCareTeam::fromJson(const Json& json) {
  PatientCareTeam list;
  // The key check is empty, so nothing is tested before the sort; the order rests on
  // Doctor::nameCompareTo alone, which must not throw half-way.
  list.careTeam = readList<Doctor>(
      json, "PatientCareTeam", "Error parsing PatientCareTeam",
      [](const Json& entry) { return readDoctor(QStringLiteral("careTeam"), entry); }, [](const Doctor&) {},
      [](const Doctor& a, const Doctor& b) { return a.nameCompareTo(b) < 0; });
  return list;
}

// Uses writeDoctor rather than Doctor::toJson, so the provider ID for Epic, the address and the
// EMR mark are written too.
Json PatientCareTeam::toJson() const { return arrayOf(careTeam, writeDoctor); }

// The IDs come in list order, which is by doctor name once the list has been sorted on reading.
QStringList PatientCareTeam::distinctProviderIds() const {
  DistinctTexts ids;
  for (const Doctor& d : careTeam) ids.add(d.providerId);
  return ids.take();
}

// ---------------------------------------------------------------------------
// Clinical and coverage records
// ---------------------------------------------------------------------------

PatientProvider PatientProvider::fromJson(const Json& json) {
  PatientProvider p;
  try {
    JsonFields f(json, "PatientProvider");
    p.id = f.string("id");
    // Optional, although the name below is required: a provider may be known by name only.
    // distinctReferenceIds skips such references.
    p.providerId = f.optString("provider_id");
    p.epicProviderId = f.optString("epic_provider_id");
    p.npi = f.optString("npi");
    p.providerName = f.string("provider_name");
    p.type = f.optString("provider_type");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientProvider", e);
  }
  return p;
}

Json PatientProvider::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["provider_id"] = toJsonValue(providerId());
  j["epic_provider_id"] = toJsonValue(epicProviderId());
  j["npi"] = toJsonValue(npi());
  j["provider_name"] = toJsonValue(providerName());
  j["provider_type"] = toJsonValue(type());
  return j;
}

// A missing provider ID shows as the word "null". A name that was never read throws instead of
// printing as empty.
QString PatientProvider::toString() const {
  return "Provider ID: " + orNull(providerId()) + ", Provider Name: " + providerName();
}

namespace {
// Null stands for "no provider", which optObject reads back as an empty optional.
Json providerJson(const std::optional<PatientProvider>& provider) {
  return provider ? provider->toJson() : Json(nullptr);
}

// The provider ID of a reference, when there is a reference with an ID.
template <typename Item, typename Reference>
QStringList distinctReferenceIds(const QList<Item>& items, Reference reference) {
  DistinctTexts ids;
  for (const Item& item : items) {
    // `reference` picks which provider of an item counts, such as the prescriber of a medication.
    // Items without a provider, or whose provider has no ID, add nothing.
    const std::optional<PatientProvider>& provider = reference(item);
    if (!provider) continue;
    const std::optional<QString>& id = provider->providerId();
    if (id) ids.add(*id);
  }
  return ids.take();
}
}  // namespace

// Has no try block, unlike its neighbours: the first bad field throws to the caller. In a list,
// readList catches it, so the policies before the bad one are kept and those from it on are left
// out.
PatientInsurance PatientInsurance::fromJson(const Json& json) {
  PatientInsurance i;
  JsonFields f(json, "PatientInsurance");
  i.id = f.string("id");
  i.insuranceId = f.string("insurance_id");
  i.insuranceName = f.string("insurance_name");
  i.type = f.optString("insurance_type");
  i.groupNumber = f.optString("group_number");
  i.memberId = f.optString("member_id");
  i.effectiveDate = readIsoDateTime(f, "effective_date");
  i.expirationDate = readIsoDateTime(f, "expiration_date");
  // Required and strictly a boolean, so a policy that does not say whether it is active is
  // refused.
  i.active = f.boolean("active");
  return i;
}

Json PatientInsurance::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["insurance_id"] = toJsonValue(insuranceId());
  j["insurance_name"] = toJsonValue(insuranceName());
  j["insurance_type"] = toJsonValue(type());
  j["group_number"] = toJsonValue(groupNumber());
  j["member_id"] = toJsonValue(memberId());
  j["effective_date"] = dateTimeJson(effectiveDate());
  j["expiration_date"] = dateTimeJson(expirationDate());
  j["active"] = active();
  return j;
}

PatientMedication PatientMedication::fromJson(const Json& json) {
  PatientMedication m;
  try {
    JsonFields f(json, "PatientMedication");
    m.id = f.string("id");
    m.medicationId = f.string("medication_id");
    // Read before the date and the provider, so a fault in either still leaves the medication with
    // the name its list sorts by.
    m.medicationName = f.string("medication_name");
    m.dosage = f.optString("dosage");
    m.frequency = f.optString("frequency");
    // A malformed date ends the reading, so the refill count and the prescriber stay unset as
    // well, even when their own values are good.
    m.datePrescribed = readIsoDateTime(f, "date_prescribed");
    m.refillsRemaining = f.optInt("refills_remaining");
    // PatientProvider::fromJson logs its own failures and returns what it could read, so a
    // provider with a bad field does not stop the medication; it is attached with some fields
    // unset.
    m.prescriber = f.optObject("prescribing_provider", PatientProvider::fromJson);
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientMedication", e);
  }
  return m;
}

Json PatientMedication::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["medication_id"] = toJsonValue(medicationId());
  j["medication_name"] = toJsonValue(medicationName());
  j["dosage"] = toJsonValue(dosage());
  j["frequency"] = toJsonValue(frequency());
  j["date_prescribed"] = dateTimeJson(datePrescribed());
  j["refills_remaining"] = toJsonValue(refillsRemaining());
  j["prescribing_provider"] = providerJson(prescriber());
  return j;
}

PatientAllergy PatientAllergy::fromJson(const Json& json) {
  PatientAllergy a;
  try {
    JsonFields f(json, "PatientAllergy");
    a.id = f.string("id");
    a.allergyId = f.string("allergy_id");
    a.allergyName = f.string("allergy_name");
    a.reaction = f.optString("reaction");
    a.severity = f.optString("severity");
    a.dateDiagnosed = readIsoDateTime(f, "date_diagnosed");
    a.diagnosingProvider = f.optObject("diagnosing_provider", PatientProvider::fromJson);
    // Read last, so it stays unset after a failure in any earlier field, and toJson then throws
    // rather than writing a guessed state.
    a.active = f.boolean("active");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAllergy", e);
  }
  return a;
}

Json PatientAllergy::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["allergy_id"] = toJsonValue(allergyId());
  j["allergy_name"] = toJsonValue(allergyName());
  j["reaction"] = toJsonValue(reaction());
  j["severity"] = toJsonValue(severity());
  j["date_diagnosed"] = dateTimeJson(dateDiagnosed());
  j["diagnosing_provider"] = providerJson(diagnosingProvider());
  j["active"] = active();
  return j;
}

PatientCondition PatientCondition::fromJson(const Json& json) {
  PatientCondition c;
  try {
    JsonFields f(json, "PatientCondition");
    c.id = f.string("id");
    c.conditionId = f.string("condition_id");
    // The sort key of the list. It comes ahead of the date, so a malformed date leaves the
    // condition sortable.
    c.conditionName = f.string("condition_name");
    c.dateDiagnosed = readIsoDateTime(f, "date_diagnosed");
    c.diagnosingProvider = f.optObject("diagnosing_provider", PatientProvider::fromJson);
    c.active = f.boolean("active");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientCondition", e);
  }
  return c;
}

Json PatientCondition::toJson() const {
  Json j = Json::object();
  j["id"] = toJsonValue(id());
  j["condition_id"] = toJsonValue(conditionId());
  j["condition_name"] = toJsonValue(conditionName());
  j["date_diagnosed"] = dateTimeJson(dateDiagnosed());
  j["diagnosing_provider"] = providerJson(diagnosingProvider());
  j["active"] = active();
  return j;
}

// PatientInsurance::fromJson throws instead of returning a partial policy, so each entry that gets
// into the list has its name and the key check passes.
PatientInsurances PatientInsurances::fromJson(const Json& json) {
  PatientInsurances list;
  list.insurances = readList<PatientInsurance>(
      json, "PatientInsurances", "Error parsing PatientInsurances", PatientInsurance::fromJson,
      [](const PatientInsurance& i) { (void)i.insuranceName(); },
      [](const PatientInsurance& a, const PatientInsurance& b) {
        return textLess(a.insuranceName(), b.insuranceName());
      });
  return list;
}

Json PatientInsurances::toJson() const { return arrayOf(insurances); }

PatientMedications PatientMedications::fromJson(const Json& json) {
  PatientMedications list;
  list.medications = readList<PatientMedication>(
      json, "PatientMedications", "Error parsing PatientMedications", PatientMedication::fromJson,
      [](const PatientMedication& m) { (void)m.medicationName(); },
      [](const PatientMedication& a, const PatientMedication& b) {
        return textLess(a.medicationName(), b.medicationName());
      });
  return list;
}

Json PatientMedications::toJson() const { return arrayOf(medications); }

QStringList PatientMedications::distinctProviderIds() const {
  // decltype(auto) passes on just what the getter returns; plain auto would copy the provider for
  // each medication when that is a reference.
  return distinctReferenceIds(medications, [](const PatientMedication& m) -> decltype(auto) { return m.prescriber(); });
}

PatientAllergies PatientAllergies::fromJson(const Json& json) {
  PatientAllergies list;
  list.allergies = readList<PatientAllergy>(
      json, "PatientAllergies", "Error parsing PatientAllergies", PatientAllergy::fromJson,
      [](const PatientAllergy& a) { (void)a.allergyName(); },
      [](const PatientAllergy& a, const PatientAllergy& b) { return textLess(a.allergyName(), b.allergyName()); });
  return list;
}

Json PatientAllergies::toJson() const { return arrayOf(allergies); }

QStringList PatientAllergies::distinctProviderIds() const {
  return distinctReferenceIds(allergies,
                              [](const PatientAllergy& a) -> decltype(auto) { return a.diagnosingProvider(); });
}

PatientConditions PatientConditions::fromJson(const Json& json) {
  PatientConditions list;
  list.conditions = readList<PatientCondition>(
      json, "PatientConditions", "Error parsing PatientConditions", PatientCondition::fromJson,
      [](const PatientCondition& c) { (void)c.conditionName(); },
      [](const PatientCondition& a, const PatientCondition& b) {
        return textLess(a.conditionName(), b.conditionName());
      });
  return list;
}

Json PatientConditions::toJson() const { return arrayOf(conditions); }

// Collects who diagnosed each condition, in list order and each ID once.
QStringList PatientConditions::distinctProviderIds() const {
  return distinctReferenceIds(conditions,
                              [](const PatientCondition& c) -> decltype(auto) { return c.diagnosingProvider(); });
}

// ---------------------------------------------------------------------------
// Appointments
// ---------------------------------------------------------------------------

void PatientAppointment::setClock(Clock clock) { appointmentClock() = std::move(clock); }

QDateTime PatientAppointment::now() {
  const Clock& clock = appointmentClock();
  // With no clock set, the system's local time is used. setClock with a function that returns a
  // fixed time makes the overloads without a `now` argument repeatable.
  return clock ? clock() : QDateTime::currentDateTime();
}

// Marks the optional fields as "no value", so on a new appointment they can be read without
// throwing. The required texts are not set here and have to be assigned before use.
PatientAppointment::PatientAppointment() {
  appointmentId = std::optional<QString>();
  appointmentDateTime = std::optional<QDateTime>();
  departmentAddress2 = std::optional<QString>();
  epicSpecialtyId = std::optional<QString>();
  specialtyName = std::optional<QString>();
  epicVisitTypeId = std::optional<QString>();
  appointmentType = std::optional<QString>();
  appointmentReason = std::optional<QString>();
  appointmentStatus = std::optional<QString>();
}

PatientAppointment PatientAppointment::fromJson(const Json& json) {
  // Starts from the Unset form, not the default constructor, which would mark the optional fields
  // as set. isWhole relies on this to see that the reader stopped early.
  PatientAppointment a{Unset{}};
  try {
    JsonFields f(json, "PatientAppointment");
    a.appointmentId = f.optString("appointment_id");
    a.providerId = f.string("provider_id");
    a.epicProviderId = f.string("epic_provider_id");
    a.providerName = f.string("provider_name");
    a.appointmentDateTime = readIsoDateTime(f, "appointment_date_time");
    a.epicDepartmentId = f.string("epic_department_id");
    a.departmentAddress1 = f.string("department_address_line1");
    a.departmentAddress2 = f.optString("department_address_line2");
    a.departmentCity = f.string("department_city");
    a.departmentState = f.string("department_state");
    a.departmentZip = f.string("department_zip_code");
    a.locationId = f.string("location_id");
    a.epicSpecialtyId = f.optString("epic_specialty_id");
    a.specialtyName = f.optString("specialty");
    a.epicVisitTypeId = f.optString("epic_visit_type_id");
    a.appointmentType = f.optString("appointment_type");
    a.appointmentReason = f.optString("appointment_reason");
    a.appointmentStatus = f.optString("status");
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAppointment", e);
    // Leaves before the location and the doctor are set, so isWhole refuses this appointment even
    // if the fault was in the last field.
    return a;
  }
  // The embedded records are extras: one that cannot be read is logged and left
  // empty (the card then opens nothing for it); the appointment itself is kept.
  JsonFields f(json, "PatientAppointment");
  // The location and the doctor have a try block each, so a bad location does not cost the doctor.
  try {
    // An absent location becomes an empty Location rather than staying unset, since isWhole
    // requires the field to be set.
    a.location = f.optObject("location", [](const Json& j) {
                    return Location::fromJson(QStringLiteral("appointmentLocation"), j);
                  }).value_or(Location());
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAppointment", e);
    a.location = Location();
  }
  try {
    a.doctor = f.optObject("doctor", [](const Json& j) {
                  return readDoctor(QStringLiteral("appointmentDoctor"), j);
                }).value_or(Doctor());
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAppointment", e);
    // Sets the field in spite of the failure; left unset, it would make isWhole drop the whole
    // appointment.
    a.doctor = Doctor();
  }
  return a;
}

// Writes the appointment's own fields only. The embedded location and doctor are added by
// toRecordJson, which is what the list is saved with.
Json PatientAppointment::toJson() const {
  Json j = Json::object();
  j["appointment_id"] = toJsonValue(appointmentId());
  j["provider_id"] = toJsonValue(providerId());
  j["epic_provider_id"] = toJsonValue(epicProviderId());
  j["provider_name"] = toJsonValue(providerName());
  j["appointment_date_time"] = dateTimeJson(appointmentDateTime());
  j["epic_department_id"] = toJsonValue(epicDepartmentId());
  j["department_address_line1"] = toJsonValue(departmentAddress1());
  j["department_address_line2"] = toJsonValue(departmentAddress2());
  j["department_city"] = toJsonValue(departmentCity());
  j["department_state"] = toJsonValue(departmentState());
  j["department_zip_code"] = toJsonValue(departmentZip());
  j["location_id"] = toJsonValue(locationId());
  j["epic_specialty_id"] = toJsonValue(epicSpecialtyId());
  j["specialty"] = toJsonValue(specialtyName());
  j["epic_visit_type_id"] = toJsonValue(epicVisitTypeId());
  j["appointment_type"] = toJsonValue(appointmentType());
  j["appointment_reason"] = toJsonValue(appointmentReason());
  j["status"] = toJsonValue(appointmentStatus());
  return j;
}

Json PatientAppointment::toRecordJson() const {
  Json j = toJson();
  // An empty record (none was sent) is written as null and reads back empty.
  j["location"] = location.isSet() && !location().locationId.isEmpty() ? location().toJson() : Json(nullptr);
  // isSet() has to come first, because reading an unset doctor throws.
  j["doctor"] = doctor.isSet() && !doctor().providerId.isEmpty() ? writeDoctor(doctor()) : Json(nullptr);
  return j;
}

// The overloads without an argument read the clock each time. Use those that take `now` when
// several appointments must be judged against the same instant.
QDateTime PatientAppointment::recentDaysDate() { return recentDaysDate(now()); }
QDateTime PatientAppointment::upcomingDaysDate() { return upcomingDaysDate(now()); }
QDateTime PatientAppointment::recentDaysDate(const QDateTime& now) { return now.addMSecs(-sevenDaysMs); }
QDateTime PatientAppointment::upcomingDaysDate(const QDateTime& now) { return now.addMSecs(sevenDaysMs); }

int PatientAppointment::whenSort(const QDateTime& now) const {
  const std::optional<QDateTime>& time = appointmentDateTime();
  // Has to come first, as the tests below use the date.
  if (!time) return noDateBucket;
  // Tested before the past and recent cases, so an appointment at 08:00 still counts as today when
  // it is 17:00, and not as recent.
  if (DateTimeExtensions::isToday(*time, now)) return todayBucket;
  // The appointment's wall-clock fields against now read in the display zone.
  const QDateTime wallClock = wallClockOf(*time);
  const QDateTime wallNow = displayWallClockOf(now);
  // Both limits are strict. With now at 10:00, an appointment seven days ago at 09:59 is past,
  // while one at exactly 10:00 falls through to recent; the future limit works the same way.
  if (wallClock < recentDaysDate(wallNow)) return pastBucket;
  if (wallClock > upcomingDaysDate(wallNow)) return futureBucket;
  if (DateTimeExtensions::hasPassed(*time, now)) return recentBucket;
  // What is neither before nor after now lies on the very instant, and ends up in today's bucket
  // below.
  if (DateTimeExtensions::isAfterNow(*time, now)) return upcomingBucket;
  return todayBucket;
}

QString PatientAppointment::whenDescription(const QDateTime& now) const {
  switch (whenSort(now)) {
    case todayBucket:
      return QStringLiteral("Today");
    case pastBucket:
      return QStringLiteral("Past");
    case futureBucket:
      return QStringLiteral("Future");
    case recentBucket:
      return QStringLiteral("Recent");
    case upcomingBucket:
      return QStringLiteral("Upcoming");
    // Reached for an appointment without a date, which gets an empty description.
    default:
      return QString();
  }
}

int PatientAppointment::compareTo(const PatientAppointment& other, const QDateTime& now) const {
  const int mine = whenSort(now);
  const int theirs = other.whenSort(now);
  // The higher bucket number comes first: with 3 for this one and 1 for the other, 1 - 3 = -2 puts
  // this one ahead. The numeric values of the bucket constants therefore set the order of the
  // list.
  if (mine != theirs) return theirs - mine;
  // Neither side has a date here, so both dereferences below would be invalid. Returning 0 leaves
  // undated appointments in their order under the stable sort.
  if (mine == noDateBucket) return 0;
  const QDateTime& a = *appointmentDateTime();
  const QDateTime& b = *other.appointmentDateTime();
  // For the 10th against the 12th this is -1. In the past and recent buckets it is negated to 1,
  // which puts the 12th first.
  const int earlierFirst = a < b ? -1 : (b < a ? 1 : 0);
  // Past and recent: the latest first; the others: the soonest first.
  return mine == pastBucket || mine == recentBucket ? -earlierFirst : earlierFirst;
}

QString PatientAppointment::semanticsLabelString() const {
  return "Appointment with " + providerName() + " at " + dateTimeDebugText(appointmentDateTime());
}

QString PatientAppointment::toString() const {
  return "Appointment ID: " + orNull(appointmentId()) + " with " + providerName() + " on " +
         dateTimeDebugText(appointmentDateTime());
}

namespace {
// Every field the reader sets is set: the reader stopped at no bad value.
bool isWhole(const PatientAppointment& a) {
  // This list has to match what fromJson sets. A new field left out here could be unset in an
  // accepted appointment and would throw only later, when something reads it.
  return a.appointmentId.isSet() && a.providerId.isSet() && a.epicProviderId.isSet() && a.providerName.isSet() &&
         a.appointmentDateTime.isSet() && a.epicDepartmentId.isSet() && a.departmentAddress1.isSet() &&
         a.departmentAddress2.isSet() && a.departmentCity.isSet() && a.departmentState.isSet() &&
         a.departmentZip.isSet() && a.locationId.isSet() && a.epicSpecialtyId.isSet() && a.specialtyName.isSet() &&
         a.epicVisitTypeId.isSet() && a.appointmentType.isSet() && a.appointmentReason.isSet() &&
         a.appointmentStatus.isSet() && a.location.isSet() && a.doctor.isSet();
}
}  // namespace

PatientAppointments PatientAppointments::fromJson(const Json& json) {
  PatientAppointments list;
  if (json.is_null()) return list;
  if (!json.is_array()) {
    // A value that is no array is thrown to the caller; only faults of single entries are skipped
    // below.
    throw JsonReadError("PatientAppointments", {}, std::string("type must be array, but is ") + json.type_name());
  }
  // An entry that cannot be read whole is left out (and logged): one bad record must
  // not take the others, or the screens that show them, down with it.
  const auto& entries = json.get_ref<const Json::array_t&>();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_object()) {
      const JsonReadError error("PatientAppointments", "[" + std::to_string(i) + "]",
                                std::string("type must be object, but is ") + entries[i].type_name());
      logReadError("Error parsing PatientAppointments", error);
      // Goes on to the next entry, where readList would stop: with a bad second entry out of
      // three, the first and third are kept.
      continue;
    }
    PatientAppointment appointment = PatientAppointment::fromJson(entries[i]);
    // fromJson has already logged the reason for the failure; this adds which entry was lost.
    if (!isWhole(appointment)) {
      // Counts from 1, unlike the error above: the entry at index 1 of three is reported as "2 of
      // 3" here, but as "[1]" there.
      clog.warning(QString("Skipped appointment %1 of %2: it could not be read").arg(i + 1).arg(entries.size()));
      continue;
    }
    list.appointments.append(std::move(appointment));
  }
  // Sorted once, after the incomplete entries are gone, so each date-time can be read.
  list.sort();
  return list;
}

Json PatientAppointments::toJson() const {
  return arrayOf(appointments, [](const PatientAppointment& a) { return a.toRecordJson(); });
}

void PatientAppointments::sort() {
  // The clock is read once for the whole sort, and not at all when there is nothing to order.
  if (appointments.size() > 1) sort(PatientAppointment::now());
}

void PatientAppointments::sort(const QDateTime& now) {
  if (appointments.size() < 2) return;
  // Probes the one getter whose failure could break off the sort, which might leave elements moved
  // out of place. On failure the list keeps its order.
  try {
    // Every date-time must be readable before anything moves.
    for (const PatientAppointment& a : appointments) (void)a.appointmentDateTime();
  } catch (const std::exception& e) {
    logReadError("Error parsing PatientAppointments", e);
    return;
  }
  // Each comparison uses the same `now`. If it moved on during the sort, an appointment could
  // change its bucket between two comparisons and the order would contradict itself.
  std::stable_sort(
      appointments.begin(), appointments.end(),
      [&now](const PatientAppointment& a, const PatientAppointment& b) { return a.compareTo(b, now) < 0; });
}

QList<PatientAppointment> PatientAppointments::filteredAppointments(const QList<int>& buckets) const {
  return filteredAppointments(buckets, PatientAppointment::now());
}

// Keeps the order of the list, whatever the order of `buckets`; an empty `buckets` selects
// nothing.
QList<PatientAppointment> PatientAppointments::filteredAppointments(const QList<int>& buckets,
                                                                    const QDateTime& now) const {
  QList<PatientAppointment> result;
  for (const PatientAppointment& a : appointments) {
    if (buckets.contains(a.whenSort(now))) result.append(a);
  }
  return result;
}

QList<PatientAppointment> PatientAppointments::dashboardAppointments() const {
  return dashboardAppointments(PatientAppointment::now());
}

QList<PatientAppointment> PatientAppointments::dashboardAppointments(const QDateTime& now) const {
  // One call per bucket fixes the order today, upcoming, recent, which a single call with all
  // three would not. An appointment is in one bucket for a given `now`, so none appears twice.
  QList<PatientAppointment> result = filteredAppointments({PatientAppointment::todayBucket}, now);
  result += filteredAppointments({PatientAppointment::upcomingBucket}, now);
  result += filteredAppointments({PatientAppointment::recentBucket}, now);
  // Fallback for when nothing is near: with two future and five past appointments, only the two
  // future ones are returned. The past ones appear only if there are no future ones either, and
  // undated ones do not appear at all.
  if (result.isEmpty()) result += filteredAppointments({PatientAppointment::futureBucket}, now);
  if (result.isEmpty()) result += filteredAppointments({PatientAppointment::pastBucket}, now);
  return result;
}

QStringList PatientAppointments::distinctProviderIds() const {
  DistinctTexts ids;
  for (const PatientAppointment& a : appointments) ids.add(a.providerId());
  return ids.take();
}

// ---------------------------------------------------------------------------
// The patient
// ---------------------------------------------------------------------------

Patient Patient::fromJson(const Json& json) {
  // Unlike the embedded records, a patient is not returned in part: a fault in its own fields, or
  // a list key that holds something other than an array, ends in an exception.
  Patient p;
  try {
    // The patient object itself, or a wrapper holding it under "patient".
    const bool wrapped = json.is_object() && json.contains("patient");
    const Json& record = wrapped ? json.at("patient") : json;
    JsonFields f(record, "Patient");
    p.patientId = f.string("patient_id");
    p.userName = f.string("user_name");
    p.name = f.optObject("name", PatientName::fromJson);
    // No date of birth is accepted, but a malformed one fails the whole patient.
    p.dob = readIsoDateTime(f, "dob");
    p.ssn = f.optString("ssn");
    p.gender = f.optString("gender");
    // The reply's keys, or the keys this record is written with.
    p.phoneNumbers = PatientPhoneNumbers::fromJson(listValue(f, "phone", "phone_numbers"));
    // listValue rejects a value that is no array, which fails the patient; a bad entry inside the
    // array is handled by the list class, and the patient is kept.
    p.emailAddresses = PatientEmailAddresses::fromJson(listValue(f, "email", "email_addresses"));
    p.addresses = PatientAddresses::fromJson(listValue(f, "address", "addresses"));
    p.insurances = PatientInsurances::fromJson(listValue(f, "insurance", "insurances"));
    p.medications = PatientMedications::fromJson(listValue(f, "medications"));
    p.allergies = PatientAllergies::fromJson(listValue(f, "allergies"));
    p.conditions = PatientConditions::fromJson(listValue(f, "conditions"));
    // Next of kin and emergency contacts lie beside a wrapped patient.
    JsonFields outer(json, "Patient");
    // When the patient is not wrapped, `outer` is the same object as `record`, so the flat form
    // that toJson writes is read here as well.
    p.nok = PatientRelations::fromJson(listValue(outer, "nok"));
    p.emergencyContacts = PatientRelations::fromJson(listValue(outer, "emergency_contacts"));
    p.careTeam = PatientCareTeam::fromJson(listValue(f, "care_team"));
    p.appointments = PatientAppointments::fromJson(listValue(f, "appointments"));
  } catch (const std::exception& e) {
    logReadError("Error loading patient from JSON", e);
    // Whoever logs the failure further up sees no value of the record either.
    if (const auto* read = dynamic_cast<const JsonReadError*>(&e)) throw read->withoutValue();
    // Rethrows the original exception with its own type; only JsonReadError is replaced by a copy
    // without the value.
    throw;
  }
  return p;
}

// Writes the flat form, without the "patient" wrapper, and under the plural keys such as
// "phone_numbers", which fromJson accepts when the short key has no value.
Json Patient::toJson() const {
  Json j = Json::object();
  j["patient_id"] = toJsonValue(patientId());
  j["user_name"] = toJsonValue(userName());
  j["name"] = name() ? name()->toJson() : Json(nullptr);
  j["dob"] = dateTimeJson(dob());
  j["ssn"] = toJsonValue(ssn());
  j["gender"] = toJsonValue(gender());
  j["phone_numbers"] = phoneNumbers().toJson();
  j["email_addresses"] = emailAddresses().toJson();
  j["addresses"] = addresses().toJson();
  j["insurances"] = insurances().toJson();
  j["medications"] = medications().toJson();
  j["allergies"] = allergies().toJson();
  j["conditions"] = conditions().toJson();
  j["nok"] = nok().toJson();
  j["emergency_contacts"] = emergencyContacts().toJson();
  j["care_team"] = careTeam().toJson();
  j["appointments"] = appointments().toJson();
  return j;
}

QString Patient::wholeName() const {
  const std::optional<PatientName>& n = name();
  if (n) {
    const std::optional<QString>& whole = n->wholeName();
    // An empty whole name counts as missing. The first and last name are not joined as a
    // substitute, so a patient with only those gets the fixed text.
    if (whole && !whole->isEmpty()) return *whole;
  }
  return QStringLiteral("Cannot determine name");
}

QStringList Patient::distinctProviderIds() const {
  DistinctTexts ids;
  // This order decides which IDs come first: the care team, then conditions, allergies,
  // medications and appointments.
  const QList<QStringList> groups{careTeam().distinctProviderIds(), conditions().distinctProviderIds(),
                                  allergies().distinctProviderIds(), medications().distinctProviderIds(),
                                  appointments().distinctProviderIds()};
  for (const QStringList& group : groups) {
    // Each group is already free of repeats; this removes those between groups. Care team A, B and
    // conditions B, C give A, B, C.
    for (const QString& id : group) ids.add(id);
  }
  return ids.take();
}

// The text contains the name and the date of birth, so it is patient data wherever it ends up.
QString Patient::toString() const {
  return "Patient ID: " + patientId() + ", User Name: " + userName() + ", Name: " + wholeName() +
         ", DOB: " + dateTimeDebugText(dob());
}

}  // namespace corvane
