#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace corvane {

enum class LogLevel { trace, debug, info, warning, error };

QString toString(LogLevel level);

// Named colours of the log lines (a subset of the Material palette).
enum class LogColor {
  redAccent,
  red,
  green,
  greenAccent,
  yellow,
  yellowAccent,
  blueAccent,
  blue,
  purpleAccent,
  purple,
  cyanAccent,
  cyan,
  white,
  white70,
  black,
  grey,
  black54,
};

// A captured stack trace as text, one frame a line.
struct StackTrace {
  QString text;
  static StackTrace current(int skipFrames = 1);
};

// The ANSI form of a coloured text: ESC + code, the text, ESC + "[0m".
QString colorize(const QString& text, LogColor color);

class CustomLogger {
 public:
  using Sink = std::function<void(const QString& entry)>;
  using Where = std::source_location;

  CustomLogger();

  void trace(const QString& message, Where where = Where::current());
  void debug(const QString& message, Where where = Where::current());
  void info(const QString& message, Where where = Where::current());
  void warning(const QString& message, Where where = Where::current());
  void error(const QString& message, LogColor color = LogColor::red,
             std::optional<StackTrace> stackTrace = std::nullopt, Where where = Where::current());
  void error(const QString& message, std::optional<StackTrace> stackTrace, Where where = Where::current()) {
    error(message, LogColor::red, std::move(stackTrace), where);
  }
  void exceptionError(const QString& message, const std::exception& error,
                      std::optional<StackTrace> stackTrace = std::nullopt, Where where = Where::current());
  void exceptionError(const QString& message, std::exception_ptr error,
                      std::optional<StackTrace> stackTrace = std::nullopt, Where where = Where::current());

  // The developer log. Defaults to standard error; tests swap it to read entries.
  void setSink(Sink sink);
  void resetSink();

  // The caller suffix of a line: " => " + member + " (" + location + ")".
  static QString callerSuffix(const Where& where);
  // "Brands::loadWithFallback" from a compiler's function signature.
  static QString memberName(const char* functionName);
  // A source path relative to "./lib/" when it lies in the app's sources.
  static QString relativeLocation(const char* fileName, unsigned line, unsigned column);

 private:
  void _log(const QString& message, LogColor color, const QString* error, LogLevel level,
            std::optional<StackTrace> stackTrace, const Where& where);

  bool traceOn_ = false;
  bool debugOn_ = false;
  bool infoOn_ = true;
  bool warningOn_ = true;
  bool errorOn_ = true;
  Sink sink_;
};

// The app's one logger.
extern CustomLogger clog;

// Plain console line (the brand, environment and biometric code print these).
void printLine(const QString& line);
void setPrintSink(std::function<void(const QString&)> sink);

// Text of an exception for messages.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);

}  // namespace corvane
