/*
 * Checks what the app's logger writes: which levels write at all, how a line is coloured and how
 * it names the code that called it. A LogCapture collects the written lines, so it has to exist
 * before the log call under test. The number of entries is asserted before one is read by
 * position, because reading past the end of the list would break the run. The helpers that shorten
 * paths and signatures and add colours are also tested directly.
 */
#include "fake-platform.h"
#include "test-helpers.h"

#include "utilities/app-log.h"
#include "web-context.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace corvane;
using corvane::testing::LogCapture;

namespace {
const QString esc = QString(QChar(27));
}

TEST(Logger, TraceAndDebugWriteNothing) {
  LogCapture capture;
  clog.trace("x");
  clog.debug("x");
  EXPECT_TRUE(capture.entries.isEmpty());
}

TEST(Logger, InfoLineIsPurpleMessageThenGreyCaller) {
  LogCapture capture;
  // Taken once and passed in, so the line number in the output can be compared with where.line()
  // and no number has to be updated when code above moves.
  CustomLogger::Where where = CustomLogger::Where::current();
  clog.info("App preferences loaded", where);
  ASSERT_EQ(capture.entries.size(), 1);
  const QString line = capture.entries.first();
  EXPECT_TRUE(line.startsWith(esc + "[95mApp preferences loaded" + esc + "[0m" + esc + "[90m => "))
      << line.toStdString();
  EXPECT_TRUE(line.endsWith(")" + esc + "[0m"));
  // The caller's member and its location: file, line and column.
  EXPECT_TRUE(line.contains("Logger_InfoLineIsPurpleMessageThenGreyCaller_Test::TestBody")) << line.toStdString();
  EXPECT_TRUE(line.contains(QString("logger-test.cpp:%1:").arg(where.line()))) << line.toStdString();
}

TEST(Logger, AppSourcesAreShownRelativeToLib) {
  const QString location = CustomLogger::relativeLocation(CORVANE_TEST_LIB_ROOT "utilities/app-preferences.cpp", 12, 5);
  EXPECT_EQ(location, "./lib/utilities/app-preferences.cpp:12:5");
  // A file outside the app keeps its whole path.
  EXPECT_EQ(CustomLogger::relativeLocation("/usr/include/x.h", 1, 2), "/usr/include/x.h:1:2");
}

// The start-up line of the preferences names the preferences' own code, also when the
// web context loads them.
TEST(Logger, ThePreferencesLineNamesThePreferencesCode) {
  // The fake platform has to be in place before the preferences load, and it is held in a variable
  // so that it lasts until the test ends.
  const auto platform = corvane::testing::installFakePlatform();
  LogCapture capture;
  corvane::testing::run(webContext().loadAppPreferences());
  QStringList lines;
  for (const QString& entry : std::as_const(capture.entries))
    if (entry.contains("App preferences loaded")) lines << entry;
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().contains(" => AppPreferences::load (")) << lines.first().toStdString();
  EXPECT_TRUE(lines.first().contains("lib/session/app-preferences.cpp:")) << lines.first().toStdString();
}

TEST(Logger, MemberNamesDropReturnTypeNamespaceAndParameters) {
  struct Case {
    const char* signature;
    const char* member;
  };
  // The last case has spaces, commas and a namespace inside template arguments. Only what stands
  // outside the angle brackets may be cut, so "std::pair<int, int>" survives while the return type
  // and "corvane::" go.
  const Case cases[] = {
      {"QCoro::Task<void> corvane::Brands::loadWithFallback()", "Brands::loadWithFallback"},
      {"void corvane::WebContext::logout(QWidget*)", "WebContext::logout"},
      {"int main(int, char**)", "main"},
      {"std::map<int, int> corvane::X<std::pair<int, int> >::f(int) const", "X<std::pair<int, int> >::f"},
  };
  for (const Case& c : cases) EXPECT_EQ(CustomLogger::memberName(c.signature), c.member) << c.signature;
}

TEST(Logger, ErrorWritesMessageAndStackTraceBothRed) {
  LogCapture capture;
  clog.error("m");
  ASSERT_EQ(capture.entries.size(), 2);
  EXPECT_TRUE(capture.entries[0].startsWith(esc + "[91mm" + esc + "[0m"));
  EXPECT_TRUE(capture.entries[1].startsWith(esc + "[91m"));
  EXPECT_TRUE(capture.entries[1].contains("#0"));
}

TEST(Logger, ExceptionErrorAttachesTheErrorAndGivenTrace) {
  LogCapture capture;
  // A given trace is written in place of a captured one. The second entry must equal it exactly,
  // with nothing but the colour codes added.
  const StackTrace trace{"#0 somewhere (file.cpp:1)"};
  clog.exceptionError("m", std::runtime_error("boom"), trace);
  ASSERT_EQ(capture.entries.size(), 2);
  EXPECT_TRUE(capture.entries[0].contains("\nboom"));
  EXPECT_EQ(capture.entries[1], colorize(trace.text, LogColor::red));
}

TEST(Logger, ColoursFollowTheTable) {
  // Two names may share a code, as grey and black54 do, but redAccent and red differ: 31 is the
  // normal red and 91 the bright one.
  const std::pair<LogColor, const char*> table[] = {
      {LogColor::redAccent, "[31m"}, {LogColor::red, "[91m"},     {LogColor::green, "[92m"},
      {LogColor::yellow, "[33m"},    {LogColor::blue, "[94m"},    {LogColor::purple, "[95m"},
      {LogColor::cyan, "[96m"},      {LogColor::white70, "[97m"}, {LogColor::black, "[30m"},
      {LogColor::grey, "[90m"},      {LogColor::black54, "[90m"},
  };
  for (const auto& [color, code] : table) {
    EXPECT_EQ(colorize("t", color), esc + code + "t" + esc + "[0m") << code;
  }
  EXPECT_EQ(toString(LogLevel::warning), "LogLevel.warning");
}
