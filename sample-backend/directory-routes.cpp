#include "directory-routes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <memory>
#include <stdexcept>

// Resources of a static library are registered by hand.
static void initDirectoryFixtures()
{
    Q_INIT_RESOURCE(directory_fixtures);
}

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

Json readFixture(const QString& fileName)
{
    const QByteArray bytes = directoryFixture(fileName);
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The records of a detail fixture by ID.
struct DetailRecords {
    Json doctors;    // array of detail-form doctors
    Json locations;  // array of detail-form locations

    const Json* find(const Json& records, const char* idKey, const std::string& id) const
    {
        for (const Json& record : records) {
            const auto it = record.find(idKey);
            if (it != record.end() && it->is_string() && it->get_ref<const std::string&>() == id)
                return &record;
        }
        return nullptr;
    }
};

Reply detailReply(const DetailRecords& records, const Request& request)
{
    QElapsedTimer timer;
    timer.start();
    const QString id = request.query.queryItemValue(QStringLiteral("ID"), QUrl::FullyDecoded);
    if (id.isEmpty())
        return Reply::json(400, {{"error", "missing query parameter ID"}});

    const std::string key = id.toStdString();
    const Json* detail = nullptr;
    std::string idType;
    if ((detail = records.find(records.doctors, "provider_id", key)))
        idType = "doctor";
    else if ((detail = records.find(records.locations, "location_id", key)))
        idType = "location";
    else
        return Reply::json(404, {{"error", "no doctor or location with ID " + key}});

    Json body = Json::object();
    body["ID"] = key;
    body["id_type"] = idType;
    body["duration"] = QString::number(timer.nsecsElapsed() / 1e6, 'f', 3).toStdString() + "ms";
    if (request.query.queryItemValue(QStringLiteral("include_metadata")) == QLatin1String("true")) {
        Json metadata = Json::object();
        bool lonOk = false;
        bool latOk = false;
        const double longitude = request.query.queryItemValue(QStringLiteral("longitude")).toDouble(&lonOk);
        const double latitude = request.query.queryItemValue(QStringLiteral("latitude")).toDouble(&latOk);
        metadata["longitude"] = lonOk ? Json(longitude) : Json(nullptr);
        metadata["latitude"] = latOk ? Json(latitude) : Json(nullptr);
        metadata["source"] = "corvane-sample-backend";
        body["metadata"] = std::move(metadata);
    }
    body["detail"] = *detail;
    return Reply::json(200, body);
}

}  // namespace

QByteArray directoryFixture(const QString& fileName)
{
    initDirectoryFixtures();
    QFile file(QStringLiteral(":/sample-backend/directory/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no directory fixture " + fileName.toStdString());
    return file.readAll();
}

void registerDirectoryRoutes(SampleServer& server, const SampleSettings& settings)
{
    Q_UNUSED(settings);

    const Json doctorOptions = readFixture(QStringLiteral("doctors-options.json"));
    const Json locationOptions = readFixture(QStringLiteral("locations-options.json"));
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/provider-search/doctors/options"),
                 [doctorOptions](const Request&) { return Reply::json(200, doctorOptions); });
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/provider-search/locations/options"),
                 [locationOptions](const Request&) { return Reply::json(200, locationOptions); });

    auto records = std::make_shared<DetailRecords>();
    records->doctors = readFixture(QStringLiteral("doctor-details.json"));
    records->locations = readFixture(QStringLiteral("location-details.json"));
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/provider-search/detail"),
                 [records](const Request& request) { return detailReply(*records, request); });
}

}  // namespace corvane::sample
