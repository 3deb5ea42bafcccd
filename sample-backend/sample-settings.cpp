#include "sample-settings.h"

#include <QByteArray>

#include <stdexcept>
#include <string>

namespace corvane::sample {

namespace {

quint16 portFromEnvironment(const char* name, quint16 fallback)
{
    if (!qEnvironmentVariableIsSet(name))
        return fallback;
    const QByteArray text = qgetenv(name).trimmed();
    bool valid = false;
    const uint port = text.toUInt(&valid);
    if (!valid || port > 65535)
        throw std::invalid_argument(std::string(name) + " is not a port number (0-65535): '"
                                    + text.toStdString() + "'");
    return static_cast<quint16>(port);
}

}  // namespace

SampleSettings SampleSettings::fromEnvironment()
{
    SampleSettings settings;
    settings.port = portFromEnvironment("CORVANE_SAMPLE_PORT", defaultPort);
    return settings;
}

}  // namespace corvane::sample
