// What taking in a large reply costs the window's thread. The server runs on a thread
// of its own (plain sockets on loopback), so that the window thread's CPU time is the
// client's alone.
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
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Serves one GET on 127.0.0.1 with `body`, announced by its length or sent in chunks,
// from a thread of its own; gives up by itself after a few seconds without a client.
class OneReplyServer {
 public:
  OneReplyServer(std::string body, bool chunked) : body_(std::move(body)), chunked_(chunked) {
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
      send(client, body_);
    } else {
      for (size_t at = 0; at < body_.size(); at += 65536) {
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
  static void send(int socket, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
      const ssize_t wrote = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return;
      sent += static_cast<size_t>(wrote);
    }
  }

  std::string body_;
  bool chunked_;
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
