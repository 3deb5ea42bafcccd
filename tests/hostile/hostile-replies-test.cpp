// Replies a hostile or broken server may send (nested too deep, too large, dripped,
// cut off, a brand value that does not read), against every reader that takes them.
// Each must end in a clear error, with nothing cached or stored.
#include "services/search-options-service.h"
#include "patient-backend.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "models/brands.h"
#include "models/search-options-model.h"
#include "patient-routes.h"
#include "platform/preferences.h"
#include "services/patient-service.h"
#include "services/provider-schedule-service.h"
#include "net/http-client.h"
#include "utilities/json-limits.h"
#include "net/reply-limits.h"
#include "web-context.h"
#include "widgets/avatars.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

// Scripts a bad reply on a local back end, lets one of the app's readers fetch it, and checks both
// what the reader says and what it left behind. readWith does one such run on a fresh
// HostileServer and returns an Outcome; the first test drives it from a table of replies, readers
// and expected error texts. The next two tests call parseJsonChecked directly to pin down where
// the depth limit falls and how its refusal is told from others. The last one starts from a bad
// cached brand document while the web copy fails.
constexpr int kDeep = 70000;
// Replaces the time limit of each reply kind listed in HostileServer. The expected texts in the
// table spell out 1500 ms, so a change here has to be made there too.
constexpr int kDeadlineMs = 1500;

// The brackets are balanced, so the text is valid JSON and depth is the only reason to refuse it.
QByteArray deepJson() { return "{\"a\":" + QByteArray(kDeep, '[') + QByteArray(kDeep, ']') + "}"; }

// A JSON body of at least `bytes` bytes.
QByteArray paddedJson(qint64 bytes) { return "{\"pad\":\"" + QByteArray(bytes, 'x') + "\"}"; }

Reply jsonReply(const QByteArray& body) { return {200, body, {{"Content-Type", "application/json"}}}; }

// Bytes keep arriving, so a timeout that starts again with each arrival would not fire; only a
// limit on the whole request ends this reply.
Reply dripped(const QByteArray& body) {
  Reply r = jsonReply(body);
  r.dripMs = 20;  // 300 bytes take 6 s, four times the deadline
  return r;
}

// `keep` has to be smaller than the body for anything to be missing: the table keeps 100 of the
// 20,010 bytes of longJson.
Reply cutOff(const QByteArray& body, qsizetype keep) {
  Reply r = jsonReply(body);
  r.cutAfterBytes = keep;
  return r;
}

// A token whose payload (claims) nests kDeep levels deep.
QString deepToken() {
  // The nesting sits inside the encoded token. A depth check on the reply itself sees a single
  // object holding two texts; the deep part appears only once the token's middle part is decoded.
  const QByteArray payload = "{\"claims\":" + QByteArray(kDeep, '[') + QByteArray(kDeep, ']') + "}";
  // The parts of a JWT are base64url without the trailing equals signs, so the token has the right
  // outer form and its claims are what gets refused.
  const auto b64 = [](const QByteArray& b) {
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  };
  return QString::fromLatin1(b64("{\"alg\":\"none\"}") + "." + b64(payload) + ".sig");
}

// The logo's address and the name logoOnly are used again in readWith, which scripts
// /assets/logo.svg and asks for that asset by name. Change them together.
Json brandJson(const std::string& id, const std::string& primary = "#0E5E6F") {
  return {{"id", id},
          {"healthSystemName", id + " Health"},
          {"productName", id + " App"},
          {"themes",
           {{"day",
             {{"colors", {{"primaryColor", primary}, {"linkColor", "#1769C2"}}},
              {"assets", {{"logoOnly", {{"url", "/assets/logo.svg"}, {"lastModified", "2026-01-01T00:00:00Z"}}}}}}}}}};
}

// The id is fixed because later checks rely on it: the asset's folder in readWith and findById in
// the last test. Only the primary colour varies, with "teal" as the value that does not read.
QByteArray brandDocument(const std::string& primary) {
  return QByteArray::fromStdString(Json{{"brands", Json::array({brandJson("corvane", primary)})}}.dump());
}

// Picks the branch in readWith. A new reader also needs a name in nameOf and its own rows in the
// table, or it is not tested.
enum class Reader { brandDocument, brandAsset, signIn, searchOptions, patient, picture, providerSchedule };

const char* nameOf(Reader reader) {
  switch (reader) {
    case Reader::brandDocument:
      return "brand document";
    case Reader::brandAsset:
      return "brand asset";
    case Reader::signIn:
      return "sign-in";
    case Reader::searchOptions:
      return "search options";
    case Reader::patient:
      return "patient";
    case Reader::picture:
      return "profile picture";
    case Reader::providerSchedule:
      return "provider schedule";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler
  // that warns about unhandled cases can point out a new one.
  return "?";
}

// readWith puts these words into the error text and the table looks for them, as in "outcome
// serverFailed", so renaming one breaks the sign-in rows.
QString toText(SignInOutcome outcome) {
  switch (outcome) {
    case SignInOutcome::signedIn:
      return "signedIn";
    case SignInOutcome::refused:
      return "refused";
    case SignInOutcome::unreachable:
      return "unreachable";
    case SignInOutcome::serverFailed:
      return "serverFailed";
    case SignInOutcome::notSaved:
      return "notSaved";
    case SignInOutcome::insecureAddress:
      return "insecureAddress";
    case SignInOutcome::hostChanged:
      return "hostChanged";
    case SignInOutcome::sessionClosed:
      return "sessionClosed";
  }
  return "?";
}

// The back end with sign-in and the patient's record, the app pointed at it, and
// short deadlines so a dripped reply ends quickly.
class HostileServer : public PatientBackend {
 public:
  HostileServer() : PatientBackend({}, false) {
    webContext().environment().setContentEndpoint(server.baseUrl());
    for (ReplyKind kind : {ReplyKind::brandDocument, ReplyKind::brandAsset, ReplyKind::signIn, ReplyKind::patient,
                           ReplyKind::searchOptions, ReplyKind::picture, ReplyKind::providerSchedule}) {
      // Only the time changes. The size cap is read back and kept, so the huge rows still meet the
      // cap the app uses.
      setReplyLimit(kind, {replyLimit(kind).maxBodyBytes, kDeadlineMs});
    }
  }
  // The limits are set through free functions and not held in this object, so without the reset
  // later tests would run with the short deadline.
  ~HostileServer() { resetReplyLimits(); }
};

// The two parts are judged apart: `error` must contain the expected words and `leftover` must be
// empty. Several checks may add to `leftover` in one run, so a failure lists what was kept.
struct Outcome {
  QString error;     // what the reader said (its error, log lines and console lines)
  QString leftover;  // what was kept although it should not have been; empty when nothing
};

// Sends `reply` to the reader and collects what it says and what it kept.
Outcome readWith(Reader reader, const Reply& reply) {
  // Declared before the capture and the readers' objects, so it is destroyed after them and the
  // limits are put back only when they are gone.
  HostileServer backend;
  LogCapture capture;
  Outcome out;
  // Takes the captured lines at the moment of the call, so call it only after the reader has
  // finished.
  const auto said = [&] { return capture.entries.join('\n') + '\n' + capture.printed.join('\n'); };
  switch (reader) {
    case Reader::brandDocument: {
      // A marker text that is compared below: a reader that stores the refused reply would
      // overwrite it.
      backend.platform->preferences.insert("brands_json_cache", "the copy cached before");
      backend.server.script("GET", "/config/brands.json", reply);
      auto owned = std::make_shared<Brands>();
      Brands& brands = *owned;
      // Loads a good document first, so that there are brands in memory which the refused reply
      // could wrongly replace.
      brands.loadFromJsonBytes(brandDocument("#0E5E6F"));
      const bool updated = run(webContext().environment().brandsService().updateFromWeb(owned));
      out.error = said();
      if (updated) out.leftover += "the refresh says it updated; ";
      if (backend.platform->preferences.value("brands_json_cache") != "the copy cached before")
        out.leftover += "the cached copy changed; ";
      if (PreferenceStore* prefs = run(PreferenceStore::getInstance()); prefs->containsKey("brands_cache_time"))
        out.leftover += "a cache time was recorded; ";
      // Catches a reply that was taken in halfway: one brand with the first colour must remain.
      if (brands.brandList.size() != 1 || brands.brandList[0]->primaryColor() != QColor("#0E5E6F"))
        out.leftover += "the brands changed; ";
      break;
    }
    case Reader::brandAsset: {
      backend.server.script("GET", "/assets/logo.svg", reply);
      Brands brands;
      brands.loadFromJsonBytes(brandDocument("#0E5E6F"));
      try {
        run(webContext().environment().brandsService().downloadAsset(brands.brandList[0], "logoOnly",
                                                                     backend.server.baseUrl()));
      } catch (const HttpException& e) {
        out.error = QString::fromUtf8(e.what()) + '\n';  // (a download failure is printed, not thrown)
      }
      // Added after whatever the catch stored, so the message is found whether the reader threw
      // it, logged it or printed it.
      out.error += said();
      // The path follows from the sample brand, its id corvane and its file logo.svg. If either
      // changes, this check looks in the wrong place and passes without testing anything.
      if (QFile::exists(backend.platform->documentsDirectory + "/dyn-assets/svg/corvane/logo.svg"))
        out.leftover += "the file was written; ";
      if (backend.platform->preferences.contains("asset_metadata")) out.leftover += "the download was recorded; ";
      break;
    }
    case Reader::signIn: {
      backend.server.script("POST", "/api/v1/authenticate", reply);
      const SignInOutcome outcome =
          run(webContext().loginWithOutcome(backend.settings.userName, backend.settings.password));
      // Sign-in reports by its return value, so the outcome is written into the error text for the
      // table to match like the other messages.
      out.error = "outcome " + toText(outcome) + '\n' + said();
      if (backend.platform->secrets.contains("token") || backend.platform->secrets.contains("refreshToken"))
        out.leftover += "tokens were stored; ";
      if (webContext().isValidContext()) out.leftover += "the app is signed in; ";
      break;
    }
    case Reader::searchOptions: {
      backend.server.script("GET", "/api/v1/provider-search/doctors/options", reply);
      try {
        SearchOptionsService service([] { return webContext().environment().apiBaseUrl(); }, webContext().network());
        run(service.getSearchOptions());
        // Reached only when nothing was thrown. For this reader, returning normally is itself the
        // failure.
        out.leftover += "the options were read; ";
      } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what()) + '\n';
      }
      out.error += said();
      break;
    }
    case Reader::patient: {
      // The sign-in must succeed with the back end's ordinary reply before the bad one is
      // scripted. If it does not, the note in `leftover` makes the row fail and names the cause.
      if (!run(webContext().login(backend.settings.userName, backend.settings.password))) {
        out.leftover = "could not sign in first";
        break;
      }
      backend.server.script("GET", "/api/v1/patient/appointments", reply);
      PatientService service = webContext().patientService();
      try {
        run(service.getPatientAppointments());
        out.leftover += "the appointments were read; ";
      } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what()) + '\n';
      }
      out.error += said();
      break;
    }
    case Reader::picture: {
      backend.server.script("GET", "/photos/p.png", reply);
      SquareAvatar avatar(ImageSource::network(backend.server.baseUrl() + "/photos/p.png"), 40);
      avatar.show();
      // The wait is far longer than the 1500 ms deadline, so it is the avatar that has to give up.
      // One still loading after 10 s would also break the table's time bound.
      waitUntil([&] { return !avatar.isLoading(); }, 10000);
      out.error = said();
      if (!avatar.showsFallback()) out.leftover += "the reply was shown as the picture; ";
      break;
    }
    case Reader::providerSchedule: {
      backend.server.script("GET", "/api/v1/scheduling/provider-schedule", reply);
      Doctor doctor;
      // The expected "too large" message names this id.
      doctor.providerId = "P2009";
      ProviderScheduleService service(std::make_shared<HttpClient>(testNetwork()), backend.server.baseUrl());
      try {
        const ProviderScheduleResponse response =
            run(service.getProviderSchedule(ProviderScheduleServiceParameters(std::move(doctor))));
        // This reader can return without throwing, so the response is examined too: a schedule or
        // a status code means the reply was accepted.
        if (response.schedule || response.statusCode) out.leftover += "the reply was taken; ";
      } catch (const ProviderScheduleReplyError& e) {
        out.error = QString::fromUtf8(e.what()) + '\n';
      }
      out.error += said();
      break;
    }
  }
  return out;
}

}  // namespace

// Runs each row through readWith and checks three things: the expected words were said, nothing
// was kept, and the reader ended in time.
TEST(HostileReplies, EndInAClearErrorWithNothingKept) {
  const QByteArray smallJson = paddedJson(300);
  const QByteArray longJson = paddedJson(20000);
  struct Case {
    const char* what;
    Reader reader;
    Reply reply;
    QString error;  // a part of what the reader says
  };
  // paddedJson adds ten bytes around its filler, so a filler as long as the cap gives a body just
  // over it: 2,097,152 becomes 2,097,162. For sign-in the outcome depends on how the reply fails:
  // a complete but unusable or oversized one is serverFailed, while one that never arrives whole
  // is unreachable.
  const Case cases[] = {
      // Nested 70,000 levels deep: refused before any value is built.
      {"deep", Reader::brandDocument, jsonReply(deepJson()), "nested deeper than 64 levels"},
      {"deep", Reader::signIn, jsonReply(deepJson()), "outcome serverFailed"},
      {"deep claims", Reader::signIn,
       jsonReply(QByteArray::fromStdString(
           Json{{"token", deepToken().toStdString()}, {"refreshToken", deepToken().toStdString()}}.dump())),
       "outcome serverFailed"},
      {"deep", Reader::searchOptions, jsonReply(deepJson()), "nested deeper than 64 levels"},
      {"deep", Reader::patient, jsonReply(deepJson()), "nested deeper than 64 levels"},
      {"deep", Reader::providerSchedule, jsonReply(deepJson()), "is nested deeper than 64 levels"},
      // Larger than the kind's cap.
      {"huge", Reader::brandDocument, jsonReply(paddedJson(replyLimit(ReplyKind::brandDocument).maxBodyBytes)),
       "is larger than 2097152 bytes"},
      {"huge", Reader::brandAsset, jsonReply(paddedJson(replyLimit(ReplyKind::brandAsset).maxBodyBytes)),
       "is larger than 2097152 bytes"},
      {"huge", Reader::signIn, jsonReply(paddedJson(replyLimit(ReplyKind::signIn).maxBodyBytes)),
       "outcome serverFailed"},
      {"huge", Reader::searchOptions, jsonReply(paddedJson(replyLimit(ReplyKind::searchOptions).maxBodyBytes)),
       "is larger than 2097152 bytes"},
      {"huge", Reader::patient, jsonReply(paddedJson(replyLimit(ReplyKind::patient).maxBodyBytes)),
       "is larger than 8388608 bytes"},
      {"huge", Reader::providerSchedule, jsonReply(paddedJson(replyLimit(ReplyKind::providerSchedule).maxBodyBytes)),
       "Provider schedule reply for P2009 is too large (over 4194304 bytes)"},
      // One byte at a time: the whole request's deadline ends it.
      {"dripped", Reader::brandDocument, dripped(smallJson), "did not complete within 1500 ms"},
      {"dripped", Reader::brandAsset, dripped(smallJson), "did not complete within 1500 ms"},
      {"dripped", Reader::signIn, dripped(smallJson), "outcome unreachable"},
      {"dripped", Reader::searchOptions, dripped(smallJson), "did not complete within 1500 ms"},
      {"dripped", Reader::patient, dripped(smallJson), "did not complete within 1500 ms"},
      {"dripped", Reader::providerSchedule, dripped(smallJson), "did not complete within 1500 ms"},
      // The status line arrived, then 100 bytes of the body, then the connection closed.
      {"cut off", Reader::brandDocument, cutOff(longJson, 100), "was cut off"},
      {"cut off", Reader::brandAsset, cutOff(longJson, 100), "was cut off"},
      {"cut off", Reader::signIn, cutOff(longJson, 100), "outcome unreachable"},
      {"cut off", Reader::searchOptions, cutOff(longJson, 100), "was cut off"},
      {"cut off", Reader::patient, cutOff(longJson, 100), "was cut off"},
      {"cut off", Reader::providerSchedule, cutOff(longJson, 100), "was cut off"},
      {"huge", Reader::picture, jsonReply(paddedJson(replyLimit(ReplyKind::picture).maxBodyBytes)),
       "Profile picture from 127.0.0.1 not loaded"},
      {"dripped", Reader::picture, dripped(smallJson), "Profile picture from 127.0.0.1 not loaded"},
      {"cut off", Reader::picture, cutOff(longJson, 100), "Profile picture from 127.0.0.1 not loaded"},
      // A value the screens need that does not read: the document is refused whole.
      {"bad colour", Reader::brandDocument, jsonReply(brandDocument("teal")),
       "themes.day.colors.primaryColor does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + nameOf(c.reader));
    QElapsedTimer timer;
    // Started before readWith, so the time includes setting up the back end and, for the patient
    // rows, the sign-in.
    timer.start();
    const Outcome out = readWith(c.reader, c.reply);
    EXPECT_TRUE(out.error.contains(c.error)) << "said:\n" << out.error.left(2000).toStdString();
    EXPECT_TRUE(out.leftover.isEmpty()) << out.leftover.toStdString();
    // The bound is 1500 + 2500 = 4000 ms. A dripped reply read to its end would take 310 bytes at
    // 20 ms each, 6.2 s, so a reader that ignores the deadline fails here as well.
    EXPECT_LT(timer.elapsed(), kDeadlineMs + 2500) << "held on too long";
  }
}

// The depth check is the reader's own: brackets inside texts do not count, an escaped
// quote does not end a text, and a refusal for depth names the bracket that went too deep.
TEST(HostileReplies, TheDepthCheckCountsOnlyBracketsOutsideTexts) {
  // `before` may already have opened an object, which counts as a level: inTexts followed by 63
  // brackets reaches 64 levels, and with 64 brackets it reaches 65.
  auto nested = [](const std::string& before, int levels, const std::string& after) {
    return before + std::string(levels, '[') + std::string(levels, ']') + after;
  };
  // This is 18 bytes long and opens one real level, so the 64th bracket after it is level 65,
  // found at byte 18 + 64 = 82.
  const std::string inTexts = R"({"a":"[[[{{{","b":)";  // the brackets are text
  // A scan that let the second backslash escape the quote would think the text still open and miss
  // the 64 brackets that follow.
  const std::string escaped = R"({"a":"\\","b":)";      // the text ends after an escaped backslash
  // More than the limit of 64, so counting these by mistake inside a text would show as a refusal.
  const std::string hundred = std::string(100, '[');
  const struct {
    const char* what;
    std::string text;
    bool read;
    std::size_t deepAt;  // the bracket refused for depth (from 1); 0: not refused for it
  } cases[] = {
      {"64 levels", nested("", 64, ""), true, 0},
      {"65 levels", nested("", 65, ""), false, 65},
      {"64 levels after brackets in a text", nested(inTexts, 63, "}"), true, 0},
      {"65 levels after brackets in a text", nested(inTexts, 64, "}"), false, inTexts.size() + 64},
      {"65 levels after an escaped backslash", nested(escaped, 64, "}"), false, escaped.size() + 64},
      {"brackets inside a text", R"({"a":")" + hundred + R"("})", true, 0},
      {"an escaped quote keeps the text open", R"({"a":"\")" + hundred + R"("})", true, 0},
      // Not JSON, but not refused for its depth.
      {"brackets after a closed text", R"({"a":"\"" )" + hundred + R"("})", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parseJsonChecked(c.text);
      EXPECT_TRUE(c.read);
    } catch (const Json::parse_error& e) {
      EXPECT_FALSE(c.read) << e.what();
      // In the last row the first bracket after the closed text is already a syntax error. The
      // refusal is then not for depth, although a hundred brackets follow.
      EXPECT_EQ(isNestedTooDeep(e), c.deepAt > 0) << e.what();
      if (c.deepAt > 0) {
        EXPECT_EQ(e.byte, c.deepAt);
        EXPECT_NE(std::string(e.what()).find("at byte " + std::to_string(c.deepAt) + ": "), std::string::npos);
      }
    }
  }
  // A deeper limit of the caller's own (the inspector's) is kept to in the same way.
  EXPECT_NO_THROW(parseJsonChecked(nested("", 512, ""), 512));
  try {
    parseJsonChecked(nested("{\"a\": ", 512, "}"), 512);
    // Without this, a text that was wrongly accepted would skip the catch block and the test would
    // pass.
    ADD_FAILURE() << "the text was read";
  } catch (const Json::parse_error& e) {
    EXPECT_TRUE(isNestedTooDeep(e));
    // Six bytes come before the brackets and the object is the first level, so the 512th bracket
    // opens level 513, at byte 518.
    EXPECT_EQ(e.byte, 6u + 512u);
    EXPECT_NE(std::string(e.what()).find("nested deeper than 512 levels"), std::string::npos) << e.what();
  }
}

// Each row must be refused and only the reason differs. The 70,000 open brackets are both too deep
// and unfinished; depth is what gets reported, because the 65th bracket comes long before the
// missing end.
TEST(HostileReplies, AJsonRefusalSaysWhetherItWasForDepth) {
  const struct {
    std::string text;
    bool tooDeep;
  } cases[] = {
      {std::string(65, '[') + std::string(65, ']'), true},
      {std::string(70000, '['), true},
      {"{\"a\": ", false},
      {"[1, 2,", false},
      {"1e999999", false},  // a number no kind holds
      {"", false},
  };
  for (const auto& c : cases) {
    // Keeps the trace short for the row of 70,000 brackets; for the empty text it is simply empty.
    SCOPED_TRACE(c.text.substr(0, 20));
    try {
      parseJsonChecked(c.text);
      ADD_FAILURE() << "the text was read";
    } catch (const Json::parse_error& e) {
      EXPECT_EQ(isNestedTooDeep(e), c.tooDeep);
    }
  }
}

TEST(HostileReplies, ACachedBrandDocumentThatDoesNotReadGivesWayToTheBuiltInOne) {
  struct Case {
    const char* what;
    QByteArray cached;
    bool dropped;  // removed from the preferences, not read again at the next start
  };
  const Case cases[] = {
      {"bad colour", brandDocument("teal"), false},
      {"deep", deepJson(), false},
      {"larger than any document may be", paddedJson(replyLimit(ReplyKind::brandDocument).maxBodyBytes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostileServer backend;
    // The web copy fails on purpose, so the brands can come only from the cached copy or the
    // built-in document.
    backend.server.script("GET", "/config/brands.json", Reply::text(503, ""));
    backend.platform->preferences.insert("brands_json_cache", QString::fromUtf8(c.cached));
    LogCapture capture;
    auto brands = std::make_shared<Brands>();
    run(webContext().environment().brandsService().loadWithFallback(brands));
    // Stops the test when the brand is missing, because the next line uses the result as a
    // pointer.
    ASSERT_TRUE(brands->findById("corvane"));
    // The cached copies hold either a brand coloured "teal" or no brands at all, so this colour
    // cannot have come from them.
    EXPECT_EQ(brands->findById("corvane")->primaryColor(), QColor("#0E5E6F"));  // the built-in document
    EXPECT_TRUE(capture.wasPrinted("Error loading cached brands, falling back to asset: "));
    // Only the copy over the size cap is removed; the other two stay in the preferences even
    // though they were refused.
    EXPECT_EQ(backend.platform->preferences.contains("brands_json_cache"), !c.dropped);
  }
}
