/*
 * Builds coloured log entries and hands them to a replaceable sink, and keeps a separate plain
 * console channel with its own sink. Each level method of the logger forwards to _log with a fixed
 * or given colour; _log drops disabled levels, appends the caller's member name and source
 * position, and sends a stack trace as a second entry for errors. The helpers above the logger
 * turn raw frames, function signatures and paths into readable text. The level switches and the
 * sink are plain members with no locking.
 */
#include "app-log.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

#ifndef CORVANE_LIB_SOURCE_ROOT
#define CORVANE_LIB_SOURCE_ROOT ""
#endif

namespace corvane {

CustomLogger clog;

namespace {

// ASCII escape character; ansiCode() returns only the part after it, so colorize() has to put it
// in front of each code.
const char kEsc = 27;

// Several names share a code: grey and black54 both give "[90m", so a trace message has the same
// colour as its caller suffix. A value outside the enum falls through to the reset code, which
// leaves the text uncoloured.
QString ansiCode(LogColor color) {
  switch (color) {
    case LogColor::redAccent:
      return "[31m";
    case LogColor::red:
      return "[91m";
    case LogColor::green:
    case LogColor::greenAccent:
      return "[92m";
    case LogColor::yellow:
      return "[33m";
    case LogColor::yellowAccent:
      return "[93m";
    case LogColor::blueAccent:
      return "[34m";
    case LogColor::blue:
      return "[94m";
    case LogColor::purpleAccent:
      return "[35m";
    case LogColor::purple:
      return "[95m";
    case LogColor::cyanAccent:
      return "[36m";
    case LogColor::cyan:
      return "[96m";
    case LogColor::white:
      return "[37m";
    case LogColor::white70:
      return "[97m";
    case LogColor::black:
      return "[30m";
    case LogColor::grey:
    case LogColor::black54:
      return "[90m";
  }
  return "[0m";
}

void writeStderr(const QString& entry) {
  // The newline joins the buffer before the write, so an entry and its line end go out in one
  // fwrite call. The flush keeps the entry from waiting in the buffer if the process dies right
  // after.
  QByteArray bytes = entry.toUtf8();
  bytes.append('\n');
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

// A function-local static is built on first use, so printing works even from the static
// initialisers of other source files. The reference lets setPrintSink() replace the stored
// function in place.
std::function<void(const QString&)>& printSink() {
  static std::function<void(const QString&)> sink = [](const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
  };
  return sink;
}

// Turns "app(_ZN1a1bEv+0x1f) [0x40]" into "a::b() (app)". Whatever cannot be parsed or demangled,
// such as a plain C function name, comes back as the unchanged frame text.
QString demangleFrame(const char* symbol) {
  // glibc form: "binary(mangled+0x1f) [0xaddr]"
  QString text = QString::fromLocal8Bit(symbol);
  const char* open = std::strchr(symbol, '(');
  const char* plus = open ? std::strchr(open, '+') : nullptr;
  // A frame without a symbol name looks like "app(+0x1f)": the plus sign directly follows the
  // bracket and there is nothing to demangle.
  if (!open || !plus || plus == open + 1) return text;
  std::string mangled(open + 1, plus);
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence the std::free deleter rather than
  // delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   std::free);
  if (status != 0 || !demangled) return text;
  return QString::fromUtf8(demangled.get()) + " (" + QString::fromLocal8Bit(symbol, open - symbol) + ")";
}

}  // namespace

QString toString(LogLevel level) {
  switch (level) {
    case LogLevel::trace:
      return "LogLevel.trace";
    case LogLevel::debug:
      return "LogLevel.debug";
    case LogLevel::info:
      return "LogLevel.info";
    case LogLevel::warning:
      return "LogLevel.warning";
    case LogLevel::error:
      return "LogLevel.error";
  }
  return {};
}

// Frame 0 is this function itself, so the default of 1 starts at its caller. Numbering restarts at
// #0 after the skipped frames. At most 64 frames are captured, and skipping more than were
// captured gives an empty text.
StackTrace StackTrace::current(int skipFrames) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, count);
  QStringList lines;
  for (int i = skipFrames; i < count; ++i) {
    // backtrace_symbols() returns null when it cannot allocate; the frames are then still
    // numbered, but without text.
    lines << QString("#%1 %2").arg(i - skipFrames).arg(symbols ? demangleFrame(symbols[i]) : QString());
  }
  // The strings live in the same block as the pointer array, so only the array is freed, never the
  // single entries.
  std::free(symbols);
  return StackTrace{lines.join('\n')};
}

// The closing reset keeps the colour from running into what follows, so coloured pieces can be
// joined, as _log does with message and suffix.
QString colorize(const QString& text, LogColor color) {
  return QString(QChar(kEsc)) + ansiCode(color) + text + QChar(kEsc) + "[0m";
}

CustomLogger::CustomLogger() : sink_(writeStderr) {}

// The sink must be callable: _log calls it without a check, and an empty std::function throws
// std::bad_function_call.
void CustomLogger::setSink(Sink sink) { sink_ = std::move(sink); }
void CustomLogger::resetSink() { sink_ = writeStderr; }

void CustomLogger::trace(const QString& message, Where where) {
  _log(message, LogColor::grey, nullptr, LogLevel::trace, std::nullopt, where);
}
void CustomLogger::debug(const QString& message, Where where) {
  _log(message, LogColor::blue, nullptr, LogLevel::debug, std::nullopt, where);
}
void CustomLogger::info(const QString& message, Where where) {
  _log(message, LogColor::purple, nullptr, LogLevel::info, std::nullopt, where);
}
void CustomLogger::warning(const QString& message, Where where) {
  _log(message, LogColor::yellow, nullptr, LogLevel::warning, std::nullopt, where);
}
void CustomLogger::error(const QString& message, LogColor color, std::optional<StackTrace> stackTrace, Where where) {
  _log(message, color, nullptr, LogLevel::error, std::move(stackTrace), where);
}
void CustomLogger::exceptionError(const QString& message, const std::exception& error,
                                  std::optional<StackTrace> stackTrace, Where where) {
  // The text is taken before _log checks the level; the pointer passed on stays valid because the
  // local outlives the call.
  const QString text = errorText(error);
  _log(message, LogColor::red, &text, LogLevel::error, std::move(stackTrace), where);
}
void CustomLogger::exceptionError(const QString& message, std::exception_ptr error,
                                  std::optional<StackTrace> stackTrace, Where where) {
  const QString text = errorText(error);
  _log(message, LogColor::red, &text, LogLevel::error, std::move(stackTrace), where);
}

// Takes "QCoro::Task<void> corvane::AppPreferences::load()" to "AppPreferences::load": cut at the
// parameter list, then at the last space before the name, then remove the namespace.
QString CustomLogger::memberName(const char* functionName) {
  // Drop the return type and parameters of "R ns::Class::member(args) const".
  QString sig = QString::fromUtf8(functionName);
  // Counting angle brackets makes the scan skip a parenthesis inside template arguments, as in
  // std::function<void(int)>, which would otherwise be taken for the start of the parameters.
  int depth = 0;
  int paren = -1;
  for (int i = 0; i < sig.size(); ++i) {
    const QChar c = sig[i];
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (c == '(' && depth == 0) {
      paren = i;
      break;
    }
  }
  QString head = paren >= 0 ? sig.left(paren) : sig;
  depth = 0;
  int start = 0;
  // The last space outside angle brackets ends the return type; a space within template arguments,
  // as in "QHash<int, int>", does not count. With no such space, as for a constructor, start stays
  // 0 and the whole head is kept.
  for (int i = 0; i < head.size(); ++i) {
    const QChar c = head[i];
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (c == ' ' && depth == 0)
      start = i + 1;
  }
  head = head.mid(start);
  if (head.startsWith("corvane::")) head = head.mid(9);
  return head;
}

QString CustomLogger::relativeLocation(const char* fileName, unsigned line, unsigned column) {
  QString file = QString::fromUtf8(fileName);
  const QString root = QString::fromUtf8(CORVANE_LIB_SOURCE_ROOT);
  // The root is replaced as a plain prefix, so it needs a trailing slash: with root "/src/lib/",
  // "/src/lib/a/b.cpp" becomes "./lib/a/b.cpp". Paths outside the root, or an empty root, leave
  // the name as it is.
  if (!root.isEmpty() && file.startsWith(root)) file = "./lib/" + file.mid(root.size());
  return QString("%1:%2:%3").arg(file).arg(line).arg(column);
}

QString CustomLogger::callerSuffix(const Where& where) {
  QString suffix = " => " + memberName(where.function_name());
  if (where.file_name() && *where.file_name()) {
    suffix += " (" + relativeLocation(where.file_name(), where.line(), where.column()) + ")";
  }
  return suffix;
}

void CustomLogger::_log(const QString& message, LogColor color, const QString* error, LogLevel level,
                        std::optional<StackTrace> stackTrace, const Where& where) {
  // An entry that carries exception text counts as an error whatever level was passed, so it obeys
  // the error switch and gets a stack trace.
  if (error) level = LogLevel::error;
  switch (level) {
    case LogLevel::trace:
      if (!traceOn_) return;
      break;
    case LogLevel::debug:
      if (!debugOn_) return;
      break;
    case LogLevel::info:
      if (!infoOn_) return;
      break;
    case LogLevel::warning:
      if (!warningOn_) return;
      break;
    case LogLevel::error:
      if (!errorOn_) return;
      break;
  }
  // Formatting starts only after the level check, so a disabled level pays neither for the
  // signature parsing nor for a stack capture.
  QString line = colorize(message, color) + colorize(callerSuffix(where), LogColor::black54);
  if (error) line += "\n" + *error;
  sink_(line);
  if (level == LogLevel::error) {
    // Without a given trace one is captured here. Three frames are skipped: current(), _log and
    // the level method, so the trace begins at the code that logged, provided none of these calls
    // was inlined.
    const StackTrace trace = stackTrace ? *stackTrace : StackTrace::current(3);
    sink_(colorize(trace.text, color));
  }
}

void printLine(const QString& line) { printSink()(line); }
// An empty function restores writing to standard output, so the stored sink can always be called.
void setPrintSink(std::function<void(const QString&)> sink) {
  printSink() = sink ? std::move(sink) : [](const QString& l) {
    QByteArray bytes = l.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
  };
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString errorText(std::exception_ptr e) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try
  // block.
  if (!e) return "null";
  try {
    // An exception_ptr gives no direct access to its object; rethrowing and catching is the way to
    // reach what(). Thrown values not derived from std::exception end in the catch-all.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace corvane
