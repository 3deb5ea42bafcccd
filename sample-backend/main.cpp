// The sample back end as a program, for local runs of the app and for scripts.

#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>
#include <exception>

using namespace corvane::sample;

namespace {

// Returns 1, so main can report an error and end with it in a single return statement.
int fail(const QString& message) {
  std::fprintf(stderr, "corvane-sample-backend: %s\n", qPrintable(message));
  return 1;
}

bool writePortFile(const QString& path, quint16 port) {
  // Written in one step, so a script polling for the file never reads half of it.
  QSaveFile file(path);
  // The chain stops at the first step that fails. Without commit() the destructor of QSaveFile
  // throws away what was written, so a file already at the path keeps its contents.
  return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(port) + '\n') >= 0 && file.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvane-sample-backend"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Serves the sample back end on 127.0.0.1."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Port to listen on; 0 picks a free port "
                                                     "(default: CORVANE_SAMPLE_PORT, else %1).")
                                          .arg(SampleSettings::defaultPort),
                                      QStringLiteral("N"));
  const QCommandLineOption portFileOption(
      QStringLiteral("port-file"), QStringLiteral("Write the port to PATH once listening."), QStringLiteral("PATH"));
  const QCommandLineOption brandsFileOption(QStringLiteral("brands-file"),
                                            QStringLiteral("Serve this brand configuration at /config/brands.json "
                                                           "(default: the app's built-in one)."),
                                            QStringLiteral("PATH"));
  parser.addOption(portOption);
  parser.addOption(portFileOption);
  parser.addOption(brandsFileOption);
  // Handles --help and unknown options by exiting the process itself, so the lines below only run
  // for a command line that parsed.
  parser.process(app);

  SampleSettings settings;
  try {
    // Read before --port is looked at, so the option overrides the environment. An exception here
    // ends the program even when --port is given.
    settings = SampleSettings::fromEnvironment();
  } catch (const std::exception& error) {
    return fail(QString::fromUtf8(error.what()));
  }
  if (parser.isSet(portOption)) {
    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    // toUInt() accepts 65536, and the cast below would turn it into 0, which asks for a free port.
    if (!valid || port > 65535)
      return fail(QStringLiteral("--port is not a port number (0-65535): '%1'").arg(parser.value(portOption)));
    settings.port = static_cast<quint16>(port);
  }

  SampleServer server(parser.value(brandsFileOption));
  registerSampleRoutes(server, settings);
  if (!server.listen(settings.port)) return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(settings.port));

  // Comes after listen() because with port 0 the actual port is known only then; settings.port
  // would still be 0.
  if (parser.isSet(portFileOption) && !writePortFile(parser.value(portFileOption), server.port()))
    return fail(QStringLiteral("cannot write the port file %1").arg(parser.value(portFileOption)));

  std::printf("Sample back end listening on %s\n", qPrintable(server.baseUrl()));
  // stdout is buffered when it goes to a pipe or a file, and exec() blocks while the server runs,
  // so without the flush a script could wait for this line in vain.
  std::fflush(stdout);
  return app.exec();
}
