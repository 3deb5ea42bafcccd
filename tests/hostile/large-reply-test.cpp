// What taking in a large reply costs the window's thread. The server runs on a thread
// of its own (plain sockets on loopback), so that the window thread's CPU time is the
// client's alone.
#include "search-support.h"
#include "test-helpers.h"

#include "net/http-client.h"
#include "net/reply-limits.h"
#include "services/patient-service.h"
#include "services/search-doctors-service.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Serves one GET on 127.0.0.1 with `body`, announced by its length or sent in chunks,
// from a thread of its own; gives up by itself after a few seconds without a client.
// With `pauseAfter`, it rests a moment after that many bytes of the body, so that the
// client takes the body in more than one piece.
class OneReplyServer {
 public:
  OneReplyServer(std::string body, bool chunked, size_t pauseAfter = 0)
      : body_(std::move(body)), chunked_(chunked), pauseAfter_(pauseAfter) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OneReplyServer() {
    thread_.join();
    ::close(listener_);
  }
  QString url() const { return origin() + "/api/v1/provider-search/doctors"; }
  QString origin() const { return QString("http://127.0.0.1:%1").arg(port_); }

 private:
  void serve() {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) != 1) return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    head += chunked_ ? "Transfer-Encoding: chunked\r\n\r\n"
                     : "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
    send(client, head);
    if (!chunked_) {
      send(client, body_.substr(0, pauseAfter_));
      pause();
      send(client, body_.substr(pauseAfter_));
    } else {
      for (size_t at = 0; at < body_.size(); at += 65536) {
        if (pauseAfter_ > at && pauseAfter_ <= at + 65536) pause();
        const std::string piece = body_.substr(at, 65536);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        send(client, size + piece + "\r\n");
      }
      send(client, "0\r\n\r\n");
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }
  void pause() const {
    if (pauseAfter_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  static void send(int socket, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
      const ssize_t wrote = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return;
      sent += static_cast<size_t>(wrote);
    }
  }

  std::string body_;
  bool chunked_;
  size_t pauseAfter_;
  int listener_ = -1;
  quint16 port_ = 0;
  std::thread thread_;
};

// A list reply of doctors just under `bytes`.
std::string doctorsReply(size_t bytes) {
  const std::string record =
      R"({"provider_id": "p", "name": "A Doctor", "specialties": ["Cardiology"], "npi": "1234567890"})";
  std::string text = R"({"search_type": "doctors", "criteria": {}, "matches": [)";
  text.reserve(bytes);
  while (text.size() + 2 * record.size() + 4 < bytes) text += record + ",";
  return text + record + "]}";
}

// Memory the calling thread took in from the system since `since` (its minor page
// faults): a copy of a reply's text shows here whatever the machine's speed.
qint64 freshBytesSince(const rusage& since) {
  rusage now{};
  getrusage(RUSAGE_THREAD, &now);
  return static_cast<qint64>(now.ru_minflt - since.ru_minflt) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

// A reply at the list's cap arrives, announced or in chunks, taken in on the network
// thread: the window thread gets only the finished body. Its CPU time for the whole
// transfer is about 5-15 ms (200-650 ms when the window thread took in the pieces
// itself, the largest step 220-300 ms); the CPU bound catches a return to that, the
// tick bound leaves room for a loaded machine's scheduling.
TEST(LargeReplies, AReplyAtTheListCapArrivesWithoutHoldingUpTheWindow) {
  const std::string body = doctorsReply(static_cast<size_t>(maxSearchReplyBytes) - 1024);
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "announced");
    OneReplyServer server(body, chunked);
    HttpClient client(testNetwork());
    client.maxBodyBytes = maxSearchReplyBytes;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticks.start(5);
    const double start = threadSeconds();
    const HttpResponse response = run(client.get(server.url()));
    const double cpu = threadSeconds() - start;
    ticks.stop();
    ASSERT_EQ(response.body.size(), static_cast<qsizetype>(body.size()));
    EXPECT_TRUE(response.body == QByteArray::fromStdString(body));
    EXPECT_LT(cpu, 0.25) << cpu << " s of window-thread time";
    EXPECT_LT(longestGap, 1000) << longestGap << " ms without a timer tick";
    RecordProperty(std::string(chunked ? "chunked" : "announced") + " window_cpu_ms", static_cast<int>(cpu * 1000));
    RecordProperty(std::string(chunked ? "chunked" : "announced") + " longest_gap_ms", static_cast<int>(longestGap));
    std::printf("%s 48 MB reply: window thread %.0f ms CPU, longest gap %lld ms\n", chunked ? "chunked" : "announced",
                cpu * 1000, static_cast<long long>(longestGap));
  }
}

// A body of unknown length is taken in a buffer that grows by doubling; whoever reads
// it may keep it (a search list keeps its reply's text while it shows it), so it is
// handed over without that room (25 MB in chunks kept 5 MB or more). The server rests
// after 60% of the body: a buffer grown for that much doubles when the rest comes.
TEST(LargeReplies, ABodyIsHandedOverWithoutTheRoomItWasTakenInWith) {
  const std::string body = doctorsReply(25 * 1024 * 1024 + 4096);
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "announced");
    OneReplyServer server(body, chunked, body.size() * 6 / 10);
    HttpClient client(testNetwork());
    client.maxBodyBytes = maxSearchReplyBytes;
    const HttpResponse response = run(client.get(server.url()));
    ASSERT_TRUE(response.body == QByteArray::fromStdString(body));
    EXPECT_EQ(response.body.capacity(), response.body.size());
  }
}

// A doctors' search whose reply is at the list's cap (some forty thousand records),
// announced or in chunks: the window thread sends it, shows its first records and takes
// the whole response that a worker read. Nothing on the way from the transfer to that
// worker copies, scans or converts the whole reply on the window thread: a copy there
// (to drop the room the reply was taken in with) cost 130-450 ms of window-thread time
// and took 48 MB of fresh memory; the time varies with the machine's load, the memory
// does not. Each reply is searched twice: once for the window thread's CPU time and
// memory, once with a 5 ms timer whose ticks show the longest block (the ticks cost the
// window thread time of their own, the more the longer a loaded machine takes).
TEST(LargeReplies, ASearchReplyAtTheListCapIsTakenInAndReadWithoutHoldingUpTheWindow) {
  Json record = fixtureJson("doctors.json").at(0);
  record["provider_id"] = "p";
  const std::string one = record.dump();
  std::string body = R"({"criteria": {"sort_by_code": "D"}, "matches": [)";
  const size_t cap = static_cast<size_t>(maxSearchReplyBytes);
  int records = 0;
  while (body.size() + one.size() + 3 < cap) body += (records++ ? "," : "") + one;
  body += "]}";
  const auto options = sampleSearchOptions();
  SearchDoctorsParameters bag;
  bag.initDefaults(options->doctorOptions);
  for (const bool chunked : {false, true}) {
    for (const bool ticking : {false, true}) {
      const std::string kind = chunked ? "chunked" : "announced";
      SCOPED_TRACE(kind + (ticking ? ", ticking" : ""));
      OneReplyServer server(body, chunked);
      const QString origin = server.origin();
      SearchDoctorsService doctors([origin] { return origin; }, searchListClient(testNetwork()));
      int previews = 0;
      QElapsedTimer sinceTick;
      qint64 longestGap = 0;
      QTimer ticks;
      QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
      if (ticking) {
        sinceTick.start();
        ticks.start(5);
      }
      rusage before{};
      getrusage(RUSAGE_THREAD, &before);
      const double start = threadSeconds();
      const SearchResponse whole = run(doctors.getMatches(
          bag, options->doctorOptions, [&](const SearchResponse& preview) { previews += preview.recordCount() > 0; }));
      const double cpu = threadSeconds() - start;
      const qint64 fresh = freshBytesSince(before);
      ticks.stop();
      EXPECT_EQ(previews, 1);
      EXPECT_EQ(whole.recordCount(), records);
      EXPECT_EQ(whole.doctor(records - 1).providerId, "p");
      if (ticking) {
        EXPECT_LT(longestGap, 1000) << longestGap << " ms without a timer tick";
        RecordProperty(kind + " search longest_gap_ms", static_cast<int>(longestGap));
        std::printf("%s 48 MB search: longest gap between 5 ms ticks %lld ms\n", kind.c_str(),
                    static_cast<long long>(longestGap));
      } else {
        EXPECT_LT(cpu, 0.25) << cpu << " s of window-thread time";
        EXPECT_LT(fresh, 4 * 1024 * 1024) << fresh << " bytes of fresh memory on the window thread";
        RecordProperty(kind + " search window_cpu_ms", static_cast<int>(cpu * 1000));
        std::printf("%s 48 MB search: window thread %.0f ms CPU, %lld KB fresh memory\n", kind.c_str(), cpu * 1000,
                    static_cast<long long>(fresh / 1024));
      }
    }
  }
}

// The patient's record at its cap (8 MB of care team) is parsed and read on a worker:
// the window thread only sends the request and takes the finished record (read on the
// window thread it took 0.4-0.6 s).
TEST(LargeReplies, APatientRecordAtItsCapIsReadOffTheWindowThread) {
  const std::string doctor =
      R"({"provider_id":"p","name":"N","accept_new_patients":true,"open_scheduling":true,"video_visits":false,"is_pcp":false,"is_specialist":false})";
  std::string body = R"({"patient_id":"1","user_name":"u","appointments":[],"care_team":[)";
  const size_t cap = static_cast<size_t>(replyLimit(ReplyKind::patient).maxBodyBytes);
  int doctors = 0;
  while (body.size() + doctor.size() + 3 < cap) {
    body += (doctors++ ? "," : "") + doctor;
  }
  body += "]}";
  OneReplyServer server(body, false);
  PatientService service(
      [] {
        auto client = std::make_unique<HttpClient>(testNetwork());
        applyReplyLimit(*client, ReplyKind::patient);
        return client;
      },
      [&] { return server.origin(); });
  const double start = threadSeconds();
  const Patient patient = run(service.getPatient());
  const double cpu = threadSeconds() - start;
  EXPECT_EQ(patient.careTeam().careTeam.size(), doctors);
  EXPECT_LT(cpu, 0.25) << cpu << " s of window-thread time";
  RecordProperty("patient record window_cpu_ms", static_cast<int>(cpu * 1000));
}
