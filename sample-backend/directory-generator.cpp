/*
 * Builds made-up doctor and location records for a health care directory as JSON, each worked out
 * from its index and the doctor count given to the constructor. The constructor settles the kind
 * of every location and groups locations by kind; the record methods are const and store nothing,
 * so records can be asked for in any order. locationPlan() and doctorPlan() draw one record's
 * facts from a Dice seeded by its index, and the public methods turn a plan into JSON or plain
 * facts. doctor() rebuilds the plans of its locations, so its entries agree with what location()
 * gives. Draws are taken in sequence, so adding, removing or moving one changes the values drawn
 * after it in that record.
 */
#include "directory-generator.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;
using Texts = std::vector<const char*>;

// SplitMix64: a small, fast and well-mixed generator; seeded per record.
quint64 mix(quint64 x) {
  // The added constant keeps an input of 0 from staying 0. Each step can be undone (an addition, a
  // shift folded back in, a multiplication by an odd number), so different inputs give different
  // outputs and neighbouring indexes never share a result.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// A repeatable source of choices: the same seed followed by the same calls gives the same answers.
// Every call moves the state on, so callers depend on the order and number of their calls.
class Dice {
 public:
  // The seed is mixed first, because callers pass seeds that differ only in their low bits.
  explicit Dice(quint64 seed) : _state(mix(seed)) {}

  // Stepping by an odd constant takes the state through all 64-bit values before it repeats.
  quint64 next() { return mix(_state += 0x9e3779b97f4a7c15ull); }
  // Gives 0 to n - 1. n must be positive: 0 would divide by zero, and a negative n would become a
  // huge unsigned divisor. The remainder's bias is negligible for the small n used here.
  int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
  // True for the rolls 0 to percent - 1, so 0 never succeeds and 100 always does. It uses up one
  // draw whatever the percentage.
  bool chance(int percent) { return below(100) < percent; }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2 to the power of
  // -53. The result is at least 0 and always below 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // The list must not be empty, since its size becomes the divisor in below(). A text listed
  // several times is picked that much more often.
  const char* pick(const Texts& texts) { return texts[static_cast<size_t>(below(static_cast<int>(texts.size())))]; }

  // `count` distinct texts of `texts`, in the list's order.
  Texts some(const Texts& texts, int count) {
    // Shuffles positions rather than texts, so that sorting the kept positions brings back the
    // list's order.
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A Fisher-Yates shuffle from the end. It takes size - 1 draws whatever the count, so a
    // changed count does not shift the draws that follow.
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<size_t>(below(static_cast<int>(i)))]);
    // A negative count gives no texts and one beyond the list's size gives the whole list.
    order.resize(std::min(order.size(), static_cast<size_t>(std::max(count, 0))));
    std::sort(order.begin(), order.end());
    Texts out;
    for (size_t i : order) out.push_back(texts[i]);
    return out;
  }

 private:
  quint64 _state;
};

// Starting from an explicit array makes an empty list come out as [] rather than null, as with the
// specialties of a lab.
Json textArray(const Texts& texts) {
  Json array = Json::array();
  for (const char* text : texts) array.push_back(text);
  return array;
}

// Returns text, not a number, so that leading zeros survive. Takes one draw per digit.
std::string digits(Dice& dice, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('0' + dice.below(10));
  return out;
}

// Pads with zeros to at least `width` digits: "GP", 1 and 6 give "GP000001". A longer number keeps
// all its digits, and snprintf cuts the whole text at 31 characters.
std::string numbered(const char* prefix, int number, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, width, number);
  return buffer;
}

// Makes text fit for URLs, email addresses and codes: ASCII letters are lowered, digits are kept,
// and each run of anything else becomes one hyphen, with none at either end. "Obstetrics &
// Gynecology" gives "obstetrics-gynecology" and "O'Brien" gives "o-brien". Text without ASCII
// letters or digits gives an empty string.
std::string slug(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Explicit ranges instead of the cctype functions keep the result independent of the locale
    // and well defined for bytes above 127.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
    else if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// Needed for the biographies, where texts such as "Obstetrics & Gynecology" are placed between
// tags.
std::string html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped().toStdString(); }

// The scale is the power of ten of the decimals to keep: 10 turns 12.34 into 12.3, and 1e4 keeps
// four decimals.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

// --- vocabularies -------------------------------------------------------------

struct LocationKind {
  const char* name;   // in the location's name
  Texts types;        // location type names
  // doctorPlan() draws a doctor's specialties from here, and an empty list also keeps the kind out
  // of _clinicalKinds.
  Texts specialties;  // of the doctors who practise there; none: no doctors
  Texts services;
  Texts ailments;
  // Shown as text and never parsed, so before8, after5 and weekends below have to be kept in step
  // with it by hand.
  const char* hours;
  const char* serviceType;  // of the hours entry
  // A share relative to the sum of all weights, which the constructor works out. The weights here
  // add up to 100, so each reads as a percentage.
  int weight;               // in a hundred locations
  // The entries of `kinds` are filled by position, so a new or moved flag must be matched in every
  // entry, or the values land in the wrong fields.
  bool walkIns, imaging, lab, holdMyPlace, pharmacy, before8, after5, weekends;
};

// The position in this list is the kind's number in _kinds, _byKind and _clinicalKinds. Reordering
// entries or changing weights therefore gives existing location indexes other kinds. The first
// kind must have specialties: it is the one kind that a directory with a single location contains,
// and doctors need a kind to practise in.
const std::vector<LocationKind> kinds = {
    {"Primary Care",
     {"Tallowmere Medical Group", "Primary Care"},
     {"Family Medicine", "Internal Medicine", "Geriatric Medicine"},
     {"Annual Physicals", "Immunizations", "Lab Draws", "Chronic Care Management", "Flu Shots", "Telehealth"},
     {"Diabetes", "Hypertension", "High Cholesterol", "Seasonal Allergies", "Colds", "Back Pain"},
     "Mon-Fri 8:00 AM - 5:00 PM",
     "Clinic",
     24,
     false,
     false,
     true,
     false,
     false,
     false,
     false,
     false},
    {"Urgent Care",
     {"Urgent Care", "Walk-In Clinic"},
     {"Family Medicine", "Emergency Medicine"},
     {"Minor Illness", "Stitches", "X-Ray", "COVID-19 Testing", "Fracture Care", "Flu Shots"},
     {"Sprains", "Minor Burns", "Colds", "Ear Infections", "Urinary Tract Infections", "Minor Injuries", "Pink Eye"},
     "Daily 8:00 AM - 8:00 PM",
     "Urgent Care",
     10,
     true,
     true,
     false,
     true,
     false,
     false,
     true,
     true},
    {"Pediatrics",
     {"Pediatrics", "Tallowmere Medical Group", "Primary Care"},
     {"Pediatrics", "Pediatric Cardiology", "Adolescent Medicine"},
     {"Well-Child Visits", "Vaccinations", "Sports Physicals", "Telehealth"},
     {"Asthma", "Ear Infections", "ADHD", "Colds"},
     "Mon-Sat 8:00 AM - 6:00 PM",
     "Clinic",
     8,
     false,
     false,
     false,
     false,
     false,
     false,
     true,
     true},
    {"Women's Health",
     {"Women's Health", "Obstetrics & Gynecology"},
     {"Obstetrics & Gynecology", "Maternal-Fetal Medicine"},
     {"Well-Woman Exams", "Prenatal Care", "Mammography", "Ultrasound"},
     {"Pregnancy", "Menopause", "Endometriosis"},
     "Mon-Fri 8:30 AM - 5:00 PM",
     "Clinic",
     7,
     false,
     true,
     false,
     false,
     false,
     false,
     false,
     false},
    {"Heart Center",
     {"Specialty Care", "Cardiology", "Tallowmere Medical Group"},
     {"Cardiology", "Interventional Cardiology", "Electrophysiology"},
     {"Echocardiography", "Stress Testing", "Cardiac Rehabilitation"},
     {"Atrial Fibrillation", "Heart Failure", "Hypertension", "High Cholesterol"},
     "Mon-Fri 7:30 AM - 4:30 PM",
     "Clinic",
     6,
     false,
     true,
     false,
     false,
     false,
     true,
     false,
     false},
    {"Orthopedics",
     {"Orthopedics", "Specialty Care", "Sports Medicine"},
     {"Orthopedic Surgery", "Sports Medicine", "Physical Medicine & Rehabilitation"},
     {"Physical Therapy", "Joint Injections", "Fracture Care", "X-Ray"},
     {"Arthritis", "Back Pain", "Sports Injuries", "Fractures"},
     "Mon-Fri 7:00 AM - 6:00 PM",
     "Clinic",
     7,
     false,
     true,
     false,
     false,
     false,
     true,
     true,
     false},
    {"Behavioral Health",
     {"Behavioral Health", "Tallowmere Medical Group"},
     {"Psychiatry", "Psychology", "Addiction Medicine"},
     {"Counseling", "Group Therapy", "Psychiatry", "Telehealth"},
     {"Anxiety", "Depression", "PTSD", "ADHD"},
     "Mon-Fri 9:00 AM - 7:00 PM",
     "Clinic",
     7,
     false,
     false,
     false,
     false,
     false,
     false,
     true,
     false},
    {"Specialty Clinic",
     {"Specialty Care", "Tallowmere Medical Group"},
     {"Neurology", "Gastroenterology", "Endocrinology", "Pulmonology", "Nephrology", "Rheumatology", "Oncology",
      "Urology", "Otolaryngology", "Ophthalmology", "Allergy & Immunology"},
     {"Infusion Therapy", "Endoscopy", "Sleep Studies", "Allergy Testing", "Telehealth"},
     {"Migraine", "Crohn's Disease", "Thyroid Disorders", "COPD", "Kidney Disease", "Lupus", "Cancer", "Kidney Stones",
      "Sinusitis", "Glaucoma", "Food Allergies"},
     "Mon-Fri 8:00 AM - 5:00 PM",
     "Clinic",
     12,
     false,
     false,
     true,
     false,
     false,
     false,
     false,
     false},
    {"Dermatology",
     {"Dermatology", "Specialty Care"},
     {"Dermatology"},
     {"Skin Cancer Screening", "Mole Removal", "Cosmetic Dermatology"},
     {"Acne", "Eczema", "Psoriasis", "Rosacea"},
     "Mon-Fri 8:00 AM - 4:30 PM",
     "Clinic",
     5,
     false,
     false,
     false,
     false,
     false,
     false,
     false,
     false},
    {"Imaging Center",
     {"Imaging", "Radiology"},
     {"Radiology"},
     {"X-Ray", "MRI", "CT Scan", "Ultrasound", "Mammography"},
     {},
     "Mon-Sat 7:00 AM - 7:00 PM",
     "Imaging",
     5,
     false,
     true,
     false,
     false,
     false,
     true,
     true,
     true},
    {"Lab Services",
     {"Laboratory"},
     {},
     {"Blood Draws", "Urine Tests", "TB Testing"},
     {},
     "Mon-Fri 6:30 AM - 4:00 PM",
     "Lab",
     4,
     false,
     false,
     true,
     false,
     false,
     true,
     false,
     false},
    {"Pharmacy",
     {"Pharmacy"},
     {},
     {"Prescription Refills", "Flu Shots", "Immunizations", "Medication Counseling"},
     {},
     "Daily 8:00 AM - 9:00 PM",
     "Pharmacy",
     5,
     false,
     false,
     false,
     false,
     true,
     false,
     true,
     true},
};

// Compared letter by letter with the specialties in `kinds`, so a renaming has to be made in both
// places. "Pediatric Cardiology" does not match "Pediatrics".
const Texts pcpSpecialties = {"Family Medicine", "Internal Medicine", "Geriatric Medicine", "Pediatrics"};
const Texts medicalGroups = {"Tallowmere Medical Group", "Harbor Coast Physicians", "Seaside Independent Physicians"};

struct City {
  const char* name;
  const char* zip;
};
// Plans keep pointers into this list. It supplies the address only; the coordinates come from
// separate draws around the reference point.
const std::vector<City> cities = {
    {"Lakewood", "90712"},         {"Signal Hill", "90755"}, {"Torrance", "90503"},     {"Carson", "90745"},
    {"Downey", "90241"},           {"Cerritos", "90703"},    {"Bellflower", "90706"},   {"Norwalk", "90650"},
    {"Huntington Beach", "92647"}, {"Seal Beach", "90740"},  {"Westminster", "92683"},  {"Garden Grove", "92840"},
    {"Anaheim", "92805"},          {"Compton", "90220"},     {"Paramount", "90723"},    {"Whittier", "90601"},
    {"Gardena", "90247"},          {"San Pedro", "90731"},   {"Irvine", "92618"},       {"Santa Ana", "92701"},
    {"Fullerton", "92832"},        {"Cypress", "90630"},     {"Los Alamitos", "90720"}, {"Lomita", "90717"},
    {"Redondo Beach", "90277"},    {"Hawthorne", "90250"},   {"Pasadena", "91101"},     {"Glendale", "91203"},
    {"Costa Mesa", "92626"},       {"Buena Park", "90620"},  {"La Mirada", "90638"},    {"South Gate", "90280"},
    {"Pico Rivera", "90660"},      {"Orange", "92866"},      {"Tustin", "92780"},       {"Long Beach", "90807"},
};
const Texts streets = {"Atlantic Ave",   "Long Beach Blvd", "Pacific Coast Hwy", "Bellflower Blvd", "Lakewood Blvd",
                       "Carson St",      "Del Amo Blvd",    "Artesia Blvd",      "Cherry Ave",      "Willow St",
                       "Anaheim St",     "Spring St",       "Wardlow Rd",        "Studebaker Rd",   "Palo Verde Ave",
                       "Orange Ave",     "Main St",         "Harbor Blvd",       "Beach Blvd",      "Western Ave",
                       "Hawthorne Blvd", "Katella Ave",     "Valley View St",    "Imperial Hwy",    "Firestone Blvd"};
const Texts femaleNames = {"Maria",  "Jennifer", "Linh",  "Aisha",  "Rachel", "Mei",    "Sarah", "Priya", "Elena",
                           "Hannah", "Grace",    "Yuna",  "Fatima", "Olivia", "Camila", "Naomi", "Amara", "Leila",
                           "Sophie", "Isabel",   "Nadia", "Claire", "Tamar",  "Rosa",   "Keiko", "Anika"};
const Texts maleNames = {"James",  "Daniel", "Minh",  "Omar",    "David", "Wei",   "Michael", "Arjun", "Carlos",
                         "Samuel", "Thomas", "Jun",   "Ibrahim", "Lucas", "Mateo", "Noah",    "Kwame", "Elias",
                         "Henry",  "Rafael", "Andre", "Peter",   "Aaron", "Diego", "Kenji",   "Vikram"};
const Texts lastNames = {"Nguyen",   "Garcia",    "Kim",     "Patel",   "Johnson",   "Chen",     "Martinez", "Okafor",
                         "Tran",     "Rodriguez", "Singh",   "Lee",     "Hernandez", "Williams", "Park",     "Lopez",
                         "Brown",    "Wong",      "Ahmed",   "Davis",   "Sato",      "Rivera",   "Cohen",    "Mendoza",
                         "Huang",    "Flores",    "Shah",    "Miller",  "Reyes",     "Le",       "Gonzalez", "Anderson",
                         "Nakamura", "Torres",    "Ali",     "Morales", "Khan",      "Castillo", "Pham",     "Wilson",
                         "Ramos",    "Chang",     "Jackson", "Ortiz",   "Ivanova",   "Bello",    "O'Brien",  "Keo",
                         "Haddad",   "Fischer"};
// Spanish stands here three times among sixteen entries, so a pick gives it 3 times in 16 and each
// other language once in 16.
const Texts otherLanguages = {"Spanish", "Spanish",    "Spanish", "Vietnamese", "Mandarin", "Cantonese",
                              "Korean",  "Tagalog",    "Khmer",   "Hindi",      "Tamil",    "Arabic",
                              "French",  "Portuguese", "Russian", "Armenian"};
// Dice::some() keeps this order, so the alphabetical order here is also the order in the records.
const Texts insurancePlans = {"Aetna PPO",
                              "Blue Shield of California",
                              "Cigna",
                              "Health Net",
                              "L.A. Care",
                              "Medi-Cal",
                              "Medicare",
                              "Molina Healthcare",
                              "Tallowmere Health Plan HMO",
                              "UnitedHealthcare"};
const Texts medicalSchools = {"University of California, Irvine School of Medicine",
                              "Keck School of Medicine of USC",
                              "David Geffen School of Medicine at UCLA",
                              "Loma Linda University School of Medicine",
                              "UC San Diego School of Medicine",
                              "Stanford University School of Medicine",
                              "Western University of Health Sciences",
                              "University of Michigan Medical School",
                              "Baylor College of Medicine"};
const Texts hospitals = {"Harbor-UCLA Medical Center",         "LAC+USC Medical Center",
                         "Cedars-Sinai Medical Center",        "UC Irvine Medical Center",
                         "Tallowmere Memorial Medical Center", "Kaweah Health Medical Center",
                         "Olive View-UCLA Medical Center"};

const char* const website = "https://www.tallowmere.example";
const char* const maps = "https://maps.example.com/?daddr=";

// Takes the street line without the suite and turns spaces into plus signs for the query: "100
// Main St" in Lakewood ends as "100+Main+St+Lakewood+CA+90712".
std::string directions(const std::string& line, const City& city) {
  std::string out = line + ' ' + city.name + " CA " + city.zip;
  std::replace(out.begin(), out.end(), ' ', '+');
  return maps + out;
}

// The fixed length and the "562-" at the front matter: callers cut off the first four characters
// to write the number with a country code.
std::string phone(Dice& dice) { return "562-555-01" + digits(dice, 2); }

// A fixed moment rather than the current time, so that appointment times stay the same from run to
// run. It is worked out on the first call and then reused.
qint64 soonestBase() {
  static const qint64 base = QDateTime(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC).toSecsSinceEpoch();
  return base;
}

// Formats in UTC, so the text ends in "Z" and does not depend on the machine's time zone.
std::string isoTime(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Leaves both outputs as they were when the record is unrated, so callers pass an empty average
// and a count they have already set. An unrated record uses one draw, a rated one three.
void drawRating(Dice& dice, int percentRated, std::optional<double>& average, int& count) {
  if (!dice.chance(percentRated)) return;
  // Steps of a tenth from 3.5 to 5.0: a roll of 0 gives 3.5, and the highest roll, 15, gives 5.0.
  average = 3.5 + dice.below(16) / 10.0;
  count = 1 + dice.below(400);
}

// The average decides whether there is a rating; without one the count is ignored and the whole
// rating is null.
Json ratingJson(const std::optional<double>& average, int count) {
  return average ? Json{{"average", *average}, {"count", count}} : Json(nullptr);
}

// Everyone speaks English, and 45 in 100 try for more: a quarter of those for two further
// languages, the rest for one.
Texts languagesFrom(Dice& dice) {
  Texts languages = {"English"};
  const int more = dice.chance(45) ? (dice.chance(25) ? 2 : 1) : 0;
  for (int i = 0; i < more; ++i) {
    const char* language = dice.pick(otherLanguages);
    // A repeated pick is dropped, not drawn again, so two tries can end in one extra language. The
    // comparison goes through std::string because comparing the pointers would compare addresses,
    // not letters.
    if (std::find_if(languages.begin(), languages.end(), [&](const char* l) { return std::string(l) == language; }) ==
        languages.end())
      languages.push_back(language);
  }
  // Sorts by text, so English is not always first: Arabic, Armenian and Cantonese come before it.
  std::sort(languages.begin(), languages.end(), [](const char* a, const char* b) { return std::string(a) < b; });
  return languages;
}

// Takes 3 to 8 of the 10 plans.
Texts insurancesFrom(Dice& dice) { return dice.some(insurancePlans, 3 + dice.below(6)); }

}  // namespace

// Great-circle distance by the haversine formula, with coordinates in degrees. A pair on either
// side of the 180th meridian needs no special case, because the squared sine gives the same value
// for the long and the short way round.
double milesBetween(const GeoPoint& a, const GeoPoint& b) {
  constexpr double earthMiles = 3958.8;
  constexpr double toRadians = std::numbers::pi / 180.0;
  const double lat1 = a.latitude * toRadians;
  const double lat2 = b.latitude * toRadians;
  const double dLat = lat2 - lat1;
  const double dLon = (b.longitude - a.longitude) * toRadians;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push the root just above 1 for points on opposite sides of the earth, where asin
  // would return NaN; the cap prevents that.
  return 2 * earthMiles * std::asin(std::min(1.0, std::sqrt(h)));
}

// --- plans ---------------------------------------------------------------------

struct DirectoryGenerator::LocationPlan : GeneratedLocationFacts {
  int index = 0;
  // Points into `kinds`, as zone points into `cities`; both lists live as long as the program, so
  // copies of a plan stay valid.
  const LocationKind* kind = nullptr;
  std::string line1;
  std::string line2;  // empty: none
  const City* zone = nullptr;
  std::string phone;
  std::string fax;
  int typeId = 0;
  double distance = 0;  // from the reference point

  std::string page() const { return std::string(website) + "/locations/" + id; }
  // Ids count from 1, so index 0 gives "GD000001".
  std::string departmentId() const { return numbered("GD", index + 1, 6); }

  // An empty line2 adds no comma to the full address and becomes null in its own field. The
  // directions leave the suite out.
  Json address() const {
    const std::string line = line1 + (line2.empty() ? "" : ", " + line2);
    return {{"location_name", name},  {"address", line + ", " + zone->name + ", CA " + zone->zip},
            {"address_line1", line1}, {"address_line2", line2.empty() ? Json(nullptr) : Json(line2)},
            {"city", zone->name},     {"state_code", "CA"},
            {"zip_code", zone->zip},  {"location_directions", directions(line1, *zone)}};
  }

  Json contactInfo() const {
    // substr(4) drops the "562-" that phone() puts in front: "562-555-0123" becomes "+1 (562)
    // 555-0123".
    return {{"phone_number", "+1 (562) " + phone.substr(4)},
            {"location_phone_number", phone},
            {"office_phone_number", phone},
            {"appt_phone_number", phone},
            {"fax_number", fax},
            {"email_address", slug(name) + "@tallowmere.example"}};
  }

  Json coordinates() const { return {{"longitude", point.longitude}, {"latitude", point.latitude}}; }
  // GeoJSON puts longitude before latitude, so the pair must not be swapped.
  Json geoLocation() const { return {{"type", "Point"}, {"coordinates", {point.longitude, point.latitude}}}; }

  // The id is null unless the kind holds places; otherwise it follows from the index, such as
  // "cw-5001" for index 1.
  Json reserveMySpot() const {
    return {{"hold_my_place", kind->holdMyPlace},
            {"clockwise_id", kind->holdMyPlace ? Json("cw-" + std::to_string(5000 + index)) : Json(nullptr)}};
  }
};

// Everything drawn for one doctor: the base holds what doctorFacts() hands out, and the fields
// here serve only doctor(). The pointers refer to string literals, so they outlive the plan.
struct DirectoryGenerator::DoctorPlan : GeneratedDoctorFacts {
  int index = 0;
  std::string middle, credentials;
  std::string npi, phone, email;
  int graduated = 0;
  const char* school = nullptr;
  const char* residency = nullptr;
  const char* fellowship = nullptr;  // may be null
  int joined = 0;
};

DirectoryGenerator::DirectoryGenerator(int doctorCount)
    : _doctorCount(std::max(doctorCount, 0)), _byKind(kinds.size()) {
  // One location for every four doctors, rounded up: 4 doctors give 1, 5 give 2 and none give 0. A
  // negative count has already become 0.
  const int locations = (_doctorCount + 3) / 4;
  int totalWeight = 0;
  for (const LocationKind& kind : kinds) totalWeight += kind.weight;
  for (int j = 0; j < locations; ++j) {
    // The first locations take every kind once, so that a small directory has them all.
    int kind = j;
    if (j >= static_cast<int>(kinds.size())) {
      // Depends on the location's index alone, so a larger directory keeps the kinds of the
      // locations that a smaller one has.
      Dice dice(0x4c4f43ull << 32 ^ static_cast<quint64>(j));
      // Walks down the list, taking off each weight until the roll falls within one. A roll of 30
      // passes the first kind (24), leaving 6, which is below the second kind's 10. As the roll is
      // below the sum of the weights, the walk ends inside the list.
      int roll = dice.below(totalWeight);
      kind = 0;
      while (roll >= kinds[static_cast<size_t>(kind)].weight) roll -= kinds[static_cast<size_t>(kind++)].weight;
    }
    // The two lists mirror each other: _kinds gives the kind of a location, and _byKind gives the
    // locations of a kind in rising order.
    _kinds.push_back(kind);
    _byKind[static_cast<size_t>(kind)].push_back(j);
  }
  // Keeps the kinds that have both specialties and at least one location, so doctorPlan() can draw
  // from either list without meeting an empty one. With at least one doctor there is a location of
  // the first kind, so the result is not empty.
  for (size_t kind = 0; kind < kinds.size(); ++kind) {
    if (!kinds[kind].specialties.empty() && !_byKind[kind].empty()) _clinicalKinds.push_back(static_cast<int>(kind));
  }
}

std::string DirectoryGenerator::doctorId(int index) { return numbered("GP", index + 1, 6); }

std::string DirectoryGenerator::locationId(int index) { return numbered("GL", index + 1, 6); }

// Works out a location afresh on each call, with the same result for the same index. The index
// must be one the constructor made a location for; it is not checked.
DirectoryGenerator::LocationPlan DirectoryGenerator::locationPlan(int index) const {
  // The constant and the shift give these draws a seed apart from those of the kind, the doctors
  // and the extra draws in location().
  Dice dice(0x4c4f43ull << 40 ^ static_cast<quint64>(index));
  LocationPlan plan;
  plan.index = index;
  // The kind is looked up, not drawn, because the constructor and _byKind have already settled it.
  plan.kind = &kinds[static_cast<size_t>(_kinds[static_cast<size_t>(index)])];
  plan.id = locationId(index);
  plan.zone = &cities[static_cast<size_t>(dice.below(static_cast<int>(cities.size())))];
  plan.city = plan.zone->name;
  plan.name =
      std::string("Tallowmere ") + plan.kind->name + " - " + plan.city + " (Site " + std::to_string(index + 1) + ")";
  plan.line1 = std::to_string(100 + dice.below(9800)) + ' ' + dice.pick(streets);
  if (dice.chance(40)) plan.line2 = "Suite " + std::to_string(100 + dice.below(400));
  // Denser near the reference point: about a fifth within 5 miles, a fifth beyond 100.
  const double miles = 150.0 * dice.unit() * dice.unit();
  // The bearing runs clockwise from north, which is why its cosine moves the latitude and its sine
  // the longitude.
  const double bearing = 2 * std::numbers::pi * dice.unit();
  // A degree of latitude is taken as 69 miles, so 34.5 miles due north adds half a degree.
  plan.point.latitude = rounded(referencePoint.latitude + miles * std::cos(bearing) / 69.0, 1e4);
  // Degrees of longitude get narrower away from the equator, so the miles are divided by 69 times
  // the cosine of the latitude.
  plan.point.longitude =
      rounded(referencePoint.longitude +
                  miles * std::sin(bearing) / (69.0 * std::cos(referencePoint.latitude * std::numbers::pi / 180)),
              1e4);
  // Pediatrics has a fixed group and skips the draw. The test is on the kind's name, so renaming
  // that kind in `kinds` would send it to the common list.
  plan.medicalGroup =
      plan.kind->name == std::string("Pediatrics") ? "Tallowmere Children's Medical Group" : dice.pick(medicalGroups);
  plan.phone = phone(dice);
  plan.fax = phone(dice);
  plan.openNow = dice.chance(70);
  // Three digits, to which location() adds a fourth for each type.
  plan.typeId = 100 + dice.below(900);
  // Measured from the rounded point instead of reusing `miles`, so that the distance agrees with
  // the published coordinates.
  plan.distance = rounded(milesBetween(referencePoint, plan.point), 10);
  drawRating(dice, 85, plan.rating, plan.ratingCount);
  plan.languages = languagesFrom(dice);
  plan.insurances = insurancesFrom(dice);
  const LocationKind& kind = *plan.kind;
  // Copies the kind's lists and flags into the base, so that locationFacts() carries the same
  // values as the JSON, which reads them from the kind.
  plan.types = kind.types;
  plan.specialties = kind.specialties;
  plan.services = kind.services;
  plan.ailments = kind.ailments;
  plan.walkIns = kind.walkIns;
  plan.imaging = kind.imaging;
  plan.lab = kind.lab;
  plan.holdMyPlace = kind.holdMyPlace;
  plan.pharmacy = kind.pharmacy;
  plan.before8 = kind.before8;
  plan.after5 = kind.after5;
  plan.weekends = kind.weekends;
  return plan;
}

// Needs a non-empty _clinicalKinds, so it must not be called on a directory without doctors. The
// index is not checked against the doctor count.
DirectoryGenerator::DoctorPlan DirectoryGenerator::doctorPlan(int index) const {
  Dice dice(0x444f43ull << 40 ^ static_cast<quint64>(index));
  DoctorPlan plan;
  plan.index = index;
  plan.id = doctorId(index);

  // Each clinical kind is equally likely here, whatever its weight or its number of locations.
  const int kindIndex = _clinicalKinds[static_cast<size_t>(dice.below(static_cast<int>(_clinicalKinds.size())))];
  const LocationKind& kind = kinds[static_cast<size_t>(kindIndex)];
  const std::vector<int>& sameKind = _byKind[static_cast<size_t>(kindIndex)];
  // The first location drawn stays in front and counts as the main one: doctor() takes the name
  // and city in the biography from it.
  plan.locations.push_back(sameKind[static_cast<size_t>(dice.below(static_cast<int>(sameKind.size())))]);
  // 35 in 100 doctors try for more locations, and 30 in 100 of those for two. All are of the same
  // kind, so the specialties suit each of them.
  const int more = dice.chance(35) ? (dice.chance(30) ? 2 : 1) : 0;
  for (int i = 0; i < more; ++i) {
    const int other = sameKind[static_cast<size_t>(dice.below(static_cast<int>(sameKind.size())))];
    // A location drawn again is skipped, so a doctor has one to three different ones, and just one
    // where the kind has a single location.
    if (std::find(plan.locations.begin(), plan.locations.end(), other) == plan.locations.end())
      plan.locations.push_back(other);
  }

  plan.specialties.push_back(dice.pick(kind.specialties));
  if (kind.specialties.size() > 1 && dice.chance(30)) {
    const char* second = dice.pick(kind.specialties);
    // The second pick may repeat the first and is then dropped, so fewer than 30 in 100 end up
    // with two specialties.
    if (std::string(second) != plan.specialties.front()) plan.specialties.push_back(second);
  }
  // One primary care specialty is enough, whether it was drawn first or second.
  for (const char* specialty : plan.specialties)
    plan.pcp = plan.pcp || std::find_if(pcpSpecialties.begin(), pcpSpecialties.end(), [&](const char* p) {
                             return std::string(p) == specialty;
                           }) != pcpSpecialties.end();

  // Rolls 0 to 2 give Nonbinary, 3 to 52 Female and 53 to 99 Male.
  const int genderRoll = dice.below(100);
  plan.gender = genderRoll < 3 ? "Nonbinary" : genderRoll < 53 ? "Female" : "Male";
  // The extra draw between the two name lists happens for Nonbinary alone, as the conditions
  // before it stop the evaluation for the others.
  plan.first = dice.pick(plan.gender == "Male" || (genderRoll < 3 && dice.chance(50)) ? maleNames : femaleNames);
  if (dice.chance(50)) plan.middle = std::string(1, static_cast<char>('A' + dice.below(26))) + '.';
  plan.last = dice.pick(lastNames);
  const int credentialRoll = dice.below(100);
  plan.credentials = credentialRoll < 70 ? "MD" : credentialRoll < 85 ? "DO" : credentialRoll < 95 ? "NP" : "PA-C";
  plan.whole = plan.first + (plan.middle.empty() ? "" : ' ' + plan.middle) + ' ' + plan.last + ", " + plan.credentials;

  plan.acceptNew = dice.chance(70);
  // Depends on the line before: open scheduling is likelier for doctors who accept new patients,
  // but possible for the rest.
  plan.openScheduling = dice.chance(plan.acceptNew ? 80 : 30);
  plan.video = dice.chance(40);
  plan.tytocare = dice.chance(8);
  plan.emr = dice.chance(85);
  plan.videoProfile = dice.chance(12);
  // The main specialty alone decides the ages seen. The six slots of `sees` run from young to old:
  // newborns, infants and toddlers, children, adolescents, adults and geriatrics, as doctor()
  // names them. Slots not set here keep their initial value.
  const std::string first = plan.specialties.front();
  // The prefix covers both "Pediatrics" and "Pediatric Cardiology".
  if (first.starts_with("Pediatric")) {
    plan.sees[0] = plan.sees[1] = plan.sees[2] = plan.sees[3] = true;
  } else if (first == "Adolescent Medicine") {
    plan.sees[2] = plan.sees[3] = true;
  } else if (first == "Family Medicine") {
    plan.sees[0] = dice.chance(50);
    plan.sees[1] = plan.sees[2] = plan.sees[3] = plan.sees[4] = plan.sees[5] = true;
  } else if (first == "Geriatric Medicine") {
    plan.sees[4] = plan.sees[5] = true;
  } else {
    plan.sees[3] = dice.chance(25);
    plan.sees[4] = true;
    plan.sees[5] = dice.chance(70);
  }
  // Up to 20 days and 15 half hours after the base, so times fall between 15:00 and 22:30 UTC. A
  // roll of 3 days and 4 half hours adds 259200 + 7200 seconds and gives 17:00 on the third day
  // after. Doctors who take no new patients have no time at all.
  if (plan.acceptNew) plan.soonest = soonestBase() + qint64(dice.below(21)) * 86400 + qint64(dice.below(16)) * 1800;
  drawRating(dice, 90, plan.rating, plan.ratingCount);
  plan.languages = languagesFrom(dice);
  plan.insurances = insurancesFrom(dice);
  // Ten digits in all, a length that doctor() relies on when it cuts the number for another id.
  plan.npi = '1' + digits(dice, 9);
  plan.phone = phone(dice);
  // The number makes the address unique, since names can repeat between doctors.
  plan.email = slug(plan.first) + '.' + slug(plan.last) + '.' + std::to_string(index + 1) + "@tallowmere.example";
  plan.graduated = 1985 + dice.below(34);
  plan.school = dice.pick(medicalSchools);
  plan.residency = dice.pick(hospitals);
  plan.fellowship = dice.chance(40) ? dice.pick(hospitals) : nullptr;
  // Four to eighteen years after graduation, capped at 2024: 2015 + 4 + 10 would be 2029 and
  // becomes 2024. The latest graduation, 2018, plus 4 is still below the cap, so nobody joins
  // before finishing school.
  plan.joined = std::min(2024, plan.graduated + 4 + dice.below(15));
  return plan;
}

// --- records -------------------------------------------------------------------

Json DirectoryGenerator::location(int index) const {
  const LocationPlan plan = locationPlan(index);
  const LocationKind& kind = *plan.kind;
  const City& city = *plan.zone;
  // A separate seed for values that appear only in this record. Draws can be added here without
  // changing locationPlan(), on which the doctors' entries depend.
  Dice dice(0x4c4f43ull << 48 ^ static_cast<quint64>(index));
  const std::string page = plan.page();

  // An ordered JSON object keeps its keys in the order they are assigned, so the order of these
  // lines is the order in the output.
  Json record = Json::object();
  record["npi"] = nullptr;
  record["distance"] = plan.distance;
  record["urls"] = {{"website_url", page}, {"page_url", std::string(website) + "/find-a-location/" + plan.id}};
  record["rating"] = ratingJson(plan.rating, plan.ratingCount);
  record["languages"] = textArray(plan.languages);
  record["insurances"] = textArray(plan.insurances);
  record["specialties"] = textArray(kind.specialties);
  record["location_id"] = plan.id;
  record["name"] = plan.name;
  record["address"] = plan.address();
  record["coordinates"] = plan.coordinates();
  record["contact_info"] = plan.contactInfo();
  record["reserve_my_spot"] = plan.reserveMySpot();
  std::string bio = "<p>" + html(plan.name) + " serves " + html(city.name) + " and nearby neighborhoods.</p>";
  if (!kind.services.empty()) {
    bio += "<p>Services at this location:</p><ul>";
    for (const char* service : kind.services) bio += "<li>" + html(service) + "</li>";
    bio += "</ul>";
  }
  bio += "<p>Plan your visit on <a href=\"" + page + "\">the location's page</a>.</p>";
  record["attributes"] = {{"bio_html", bio},
                          {"content_type", kind.pharmacy ? "pharmacy" : "location"},
                          {"location_or_pharmacy", kind.pharmacy ? "pharmacy" : "location"}};
  record["flags"] = {
      {"has_video_profile", false},   {"accept_walk_ins", kind.walkIns},           {"onsite_imaging", kind.imaging},
      {"onsite_lab_draws", kind.lab}, {"uses_health_systems_emr", !kind.pharmacy}, {"disabled", false}};
  // The department id is the same one that doctor() gives for this location. The second id is "14"
  // and eight drawn digits.
  record["location_ids"] = Json::array({{{"external_id_type", "EPIC_DEPARTMENT"}, {"external_id", plan.departmentId()}},
                                        {{"external_id_type", "NPPES"}, {"external_id", "14" + digits(dice, 8)}}});
  // "now" is the drawn value, not worked out from the hours or the clock. The "today" flags repeat
  // the general ones.
  record["open_when"] = {{"hours", kind.hours},          {"now", plan.openNow},      {"today_before_8", kind.before8},
                         {"today_after_5", kind.after5}, {"before_8", kind.before8}, {"after_5", kind.after5},
                         {"weekends", kind.weekends}};
  record["provider_location_hours_id"] = numbered("GH", index + 1, 6);
  record["provider_location_hours"] = Json::array({{{"service_type_name", kind.serviceType},
                                                    {"is_open_hours", true},
                                                    {"description", kind.hours},
                                                    {"open_now", plan.openNow}}});
  record["ailments_treated"] = textArray(kind.ailments);
  Json services = Json::array();
  int serviceNumber = 0;
  for (const char* service : kind.services) {
    // "COVID-19 Testing" becomes "COVID_19_TESTING". The slug holds nothing but ASCII, so each
    // character is a valid argument for toupper.
    std::string code = slug(service);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(c)); });
    // The location's number times ten plus the service's position: the third service of index 4
    // gets 50 + 2, "GS0000052". Ids stay unique as long as no kind lists more than ten services;
    // the longest list has six.
    services.push_back({{"service_id", numbered("GS", (index + 1) * 10 + serviceNumber++, 7)},
                        {"service_type_code", code},
                        {"name", service},
                        {"website_url", std::string(website) + "/services/" + slug(service)}});
  }
  record["services"] = std::move(services);
  record["service_names"] = textArray(kind.services);
  Json types = Json::array();
  int typeNumber = 0;
  for (const char* type : kind.types) {
    // The same slug with underscores in lower case: "Walk-In Clinic" gives "walk_in_clinic".
    std::string cache = slug(type);
    std::replace(cache.begin(), cache.end(), '-', '_');
    // A type number of 345 gives "LT3450", "LT3451" and so on. The one digit is enough, as no kind
    // has more than three types.
    types.push_back({{"location_type_id", "LT" + std::to_string(plan.typeId * 10 + typeNumber++)},
                     {"name", type},
                     {"location_medical_group", plan.medicalGroup},
                     {"category", kind.pharmacy ? "Pharmacy" : "Clinical"},
                     {"cache_name", cache}});
  }
  record["location_types"] = std::move(types);
  record["location_type_names"] = textArray(kind.types);
  record["associated_locations"] = Json::array();
  record["links"] = Json::array({{{"name", "Patient Forms"},
                                  {"website_url", page + "/forms"},
                                  {"link_type", "forms"},
                                  {"link_types", "forms"},
                                  {"link_provider_id", nullptr},
                                  {"link_location_id", plan.id},
                                  {"link_service_id", nullptr},
                                  {"sequence", 1}}});
  // No doctors are looked up here, so the list is empty and the provider count below is 0.
  record["providers"] = Json::array();
  record["geo_location"] = plan.geoLocation();
  record["provider_count"] = 0;
  return record;
}

Json DirectoryGenerator::doctor(int index) const {
  const DoctorPlan plan = doctorPlan(index);
  const std::string page = std::string(website) + "/find-a-doctor/" + plan.id;
  // The id at the end keeps the addresses of doctors with the same name apart, as in
  // "maria-nguyen-gp000001".
  const std::string profile =
      std::string(website) + "/doctors/" + slug(plan.first + ' ' + plan.last) + '-' + slug(plan.id);

  // The walk-in, imaging and lab flags belong to places, so they are false for the doctor and are
  // set in each location's copy below.
  Json flags = {{"accept_new_patients", plan.acceptNew},
                {"open_scheduling", plan.openScheduling},
                {"direct_scheduling", plan.openScheduling},
                {"video_visits", plan.video},
                {"tytocare_visits", plan.tytocare},
                {"is_pcp", plan.pcp},
                {"is_specialist", !plan.pcp},
                {"uses_health_systems_emr", plan.emr},
                {"has_video_profile", plan.videoProfile},
                {"accept_walk_ins", false},
                {"onsite_imaging", false},
                {"onsite_lab_draws", false},
                {"sees_newborns", plan.sees[0]},
                {"sees_infants_toddlers", plan.sees[1]},
                {"sees_children", plan.sees[2]},
                {"sees_adolescents", plan.sees[3]},
                {"sees_adults", plan.sees[4]},
                {"sees_geriatrics", plan.sees[5]}};

  Json locations = Json::array();
  // Stands for "none yet", which works because distances are never negative. A doctor has at least
  // one location, so the value is replaced in the first round.
  double closest = -1;
  std::string primaryName;
  std::string primaryCity;
  for (const int locationIndex : plan.locations) {
    // Rebuilt from the index, which gives the same address, phone number and distance as
    // location() does.
    const LocationPlan place = locationPlan(locationIndex);
    closest = closest < 0 ? place.distance : std::min(closest, place.distance);
    if (primaryName.empty()) {
      primaryName = place.name;
      primaryCity = place.city;
    }
    // A copy, so that one location's flags reach neither the next location nor the doctor's own
    // flags.
    Json placeFlags = flags;
    placeFlags["accept_walk_ins"] = place.kind->walkIns;
    placeFlags["onsite_imaging"] = place.kind->imaging;
    placeFlags["onsite_lab_draws"] = place.kind->lab;
    Json entry = Json::object();
    entry["distance"] = place.distance;
    entry["urls"] = {{"website_url", place.page()}, {"page_url", place.page()}};
    entry["location_id"] = place.id;
    entry["epic_department_id"] = place.departmentId();
    entry["address"] = place.address();
    entry["contact_info"] = place.contactInfo();
    entry["coordinates"] = place.coordinates();
    entry["flags"] = std::move(placeFlags);
    entry["reserve_my_spot"] = place.reserveMySpot();
    entry["service_names"] = textArray(place.kind->services);
    entry["location_type_names"] = textArray(place.kind->types);
    entry["geo_location"] = place.geoLocation();
    entry["service_hours"] = Json::array({{{"service_type_name", place.kind->serviceType},
                                           {"is_open_hours", true},
                                           {"description", place.kind->hours}}});
    locations.push_back(std::move(entry));
  }

  // Only these two credentials get the title; an NP or PA-C is called by last name alone.
  const bool doctorTitle = plan.credentials == "MD" || plan.credentials == "DO";
  const std::string called = (doctorTitle ? "Dr. " : "") + plan.last;
  std::string specialtiesText;
  for (size_t i = 0; i < plan.specialties.size(); ++i)
    specialtiesText += (i == 0 ? "" : " and ") + std::string(plan.specialties[i]);
  // All of a doctor's locations are of one kind, so the first one's ailments hold for the others
  // too.
  const LocationKind& kind = kinds[static_cast<size_t>(_kinds[static_cast<size_t>(plan.locations.front())])];
  std::string bio = "<p>" + html(called) + " practices " + html(specialtiesText) + " at " + html(primaryName) +
                    " and joined Tallowmere Health in " + std::to_string(plan.joined) + ".</p>";
  // Imaging centers have doctors but no ailments, and the heading is left out for them.
  if (!kind.ailments.empty()) {
    bio += "<p>Areas of focus include:</p><ul>";
    // A Dice of its own, seeded by the index, picks up to three ailments in the list's order
    // without touching the plan's draws.
    for (const char* ailment : Dice(static_cast<quint64>(index)).some(kind.ailments, 3))
      bio += "<li>" + html(ailment) + "</li>";
    bio += "</ul>";
  }
  bio += "<p>" + html(plan.first) + " sees patients in " + html(primaryCity) +
         (plan.video ? " and by video visit" : "") + ". Read more on <a href=\"" + profile + "\">" + html(plan.first) +
         "'s profile page</a>.</p>";

  Json education = Json::array();
  education.push_back(
      {{"education_type", "Medical School"}, {"school_name", plan.school}, {"year_graduated", plan.graduated}});
  // The years follow from graduation: three later for the residency and, where there is one, five
  // for the fellowship. Graduating in 2000 gives 2003 and 2005.
  education.push_back({{"education_type", "Residency"},
                       {"school_name", std::string(plan.residency) + " - " + plan.specialties.front()},
                       {"year_graduated", plan.graduated + 3}});
  // Names the last specialty where the residency names the first; the two differ when the doctor
  // has two specialties.
  if (plan.fellowship)
    education.push_back({{"education_type", "Fellowship"},
                         {"school_name", std::string(plan.fellowship) + " - " + plan.specialties.back()},
                         {"year_graduated", plan.graduated + 5}});

  Json record = Json::object();
  record["npi"] = plan.npi;
  // The distance of the nearest location, which need not be the main one named in the biography.
  record["distance"] = closest;
  record["urls"] = {{"website_url", profile}, {"page_url", page}};
  record["rating"] = ratingJson(plan.rating, plan.ratingCount);
  record["languages"] = textArray(plan.languages);
  record["insurances"] = textArray(plan.insurances);
  record["specialties"] = textArray(plan.specialties);
  record["provider_id"] = plan.id;
  record["epic_provider_id"] = numbered("GE", index + 1, 6);
  record["name"] = {{"whole_name", plan.whole},
                    {"first_name", plan.first},
                    {"middle_name", plan.middle.empty() ? Json(nullptr) : Json(plan.middle)},
                    {"last_name", plan.last},
                    {"suffix", nullptr},
                    {"credentials_abbr", plan.credentials}};
  record["on_my_careteam"] = 0;
  // Null for doctors who accept no new patients, as their plan holds no time.
  record["soonest_new_patient"] = plan.soonest ? Json(isoTime(*plan.soonest)) : Json(nullptr);
  record["contact_info"] = {{"phone_number", "+1 (562) " + plan.phone.substr(4)},
                            {"phone_number_alt", nullptr},
                            {"phone_number_alt_type", nullptr},
                            {"provider_phone_number", plan.phone},
                            {"fax_number", nullptr},
                            {"email_address", plan.email}};
  record["uses_health_systems_emr"] = plan.emr;
  record["locations"] = std::move(locations);
  // Moved, so `flags` must not be read after this line; the locations took their copies earlier.
  record["flags"] = std::move(flags);
  // The medicare number takes the last six of the ten NPI digits: "1234567890" gives "MC567890".
  record["attributes"] = {{"bio_html", bio},
                          {"areas_of_interest", specialtiesText},
                          {"gender", plan.gender},
                          {"medicare_number", "MC" + plan.npi.substr(4)},
                          {"medicaid_number", nullptr},
                          {"phone_number", "+1 (562) " + plan.phone.substr(4)},
                          {"city", primaryCity}};
  record["education"] = std::move(education);
  return record;
}

// Returning the base type drops the fields that only DoctorPlan has. The facts come from the same
// plan as doctor(), so they match the record, but no JSON is built.
GeneratedDoctorFacts DirectoryGenerator::doctorFacts(int index) const { return doctorPlan(index); }

GeneratedLocationFacts DirectoryGenerator::locationFacts(int index) const { return locationPlan(index); }

// Builds the whole doctor record and copies a short selection of it. The distance is that of the
// doctor's nearest location, whichever location the entry is meant for.
Json DirectoryGenerator::locationProvider(int index) const {
  const Json doctor = this->doctor(index);
  Json entry = Json::object();
  // Every key here must be one that doctor() sets: `doctor` is const, and reading a missing key of
  // a const JSON object is undefined, where a non-const one would add a null.
  for (const char* key : {"npi", "distance", "urls", "rating", "languages", "insurances", "specialties", "provider_id",
                          "name", "soonest_new_patient"})
    entry[key] = doctor[key];
  return entry;
}

}  // namespace corvane::sample
