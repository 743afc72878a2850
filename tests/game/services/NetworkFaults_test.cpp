// The remote-configuration fetch against every way a network can fail, each
// served by a real server on 127.0.0.1: play goes on frame after frame, the
// end callback comes exactly once, the defaults stay, and a huge reply is cut
// off without the process growing.
#include "engine/net/HttpClient.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/services/ServiceTemplates.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;

// A bare TCP server that reads one request head per connection and answers
// with whatever bytes the fault needs, well-formed HTTP or not.
class RawServer {
public:
  // Writes the answer; `open` turns false when the client has gone or the
  // server stops.
  using Answer = std::function<void(int socket, const std::function<bool()>& open)>;

  // Port 0 is left in the address, so the kernel picks a free one and getsockname reads it back
  // for url(). The socket is already listening before the thread starts, so a client that connects
  // right after construction waits in the backlog instead of being refused. The thread captures
  // this, so the object has to stay where it was built.
  explicit RawServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: stop_ ends both Wait and the `open` check, the join then waits for the
  // answer in progress to return, and only after that is the listener closed, so the thread never
  // polls a descriptor that has been given back.
  ~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // send may take only part of the bytes, so the rest is offered again until none is left.
  // MSG_NOSIGNAL turns a write to a client that has hung up into a false result; without it
  // SIGPIPE would end the whole test process.
  static bool Send(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(size_t(n));
    }
    return true;
  }

private:
  // Polls in slices of 20 ms so that stop_ is noticed soon even when nothing arrives. A hang-up or
  // socket error also counts as an event and gives true; the recv or accept that follows finds out
  // which it was.
  bool Wait(int socket, short events) {
    while (!stop_) {
      pollfd p{socket, events, 0};
      int n = ::poll(&p, 1, 20);
      if (n > 0) return true;
      if (n < 0) return false;
    }
    return false;
  }
  // Serves one connection at a time; another client waits in the backlog until the answer returns.
  // The head is read but not handed to the answer, so every path gets the same reply: the
  // redirectLoop case sends a client asking for /again to /again once more.
  void Serve() {
    while (Wait(listener_, POLLIN)) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      // The head is gathered across reads because its closing blank line may arrive split between
      // two of them.
      while (head.find("\r\n\r\n") == std::string::npos && Wait(client, POLLIN)) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, size_t(n));
      }
      // A poll with no waiting time: nothing to read means the client is still there. If something
      // is readable, one byte is peeked at and left in the queue, which tells pending data from a
      // closed connection.
      auto open = [this, client] {
        if (stop_) return false;
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
          char b;
          return ::recv(client, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;  // 0: the client closed
        }
        return true;
      };
      answer_(client, open);
      ::close(client);
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Both values differ from the defaults the test expects (true and 3), so a faulty reply that was
// applied all the same would show. The text is 52 bytes long, a length the slowDrip case declares
// by hand: change both together.
constexpr const char* kFalseBanner = R"({"Banner_on": false, "Interstitial_startCount": "9"})";

// Each line in `headers` must bring its own \r\n, since the Connection line is appended directly
// after it. Closing is announced because the server answers a single request per connection.
std::string Head(const std::string& statusLine, const std::string& headers) {
  return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\n\r\n";
}

// Streams zeros until `total` bytes or until the client stops reading.
void Stream(int socket, const std::function<bool()>& open, long long total) {
  // 64 KiB a piece, so a total of 104857600 bytes takes 1600 sends, with `open` asked before each.
  std::string chunk(64 << 10, '0');
  for (long long sent = 0; sent < total && open(); sent += (long long)chunk.size())
    if (!RawServer::Send(socket, chunk)) return;
}

// One fault: the name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the table.
struct FaultCase {
  const char* name;
  RawServer::Answer answer;
};
// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// The garbage case gives its length explicitly because the text starts with a zero byte, at which
// a string built from a plain pointer would end. Truncated declares 1000 bytes and closes after a
// few; longerThanDeclared declares 10 and sends all 52.
const FaultCase kFaults[] = {
    {"serverError", [](int s, auto&) { RawServer::Send(s, Head("500 Internal Server Error", "Content-Length: 5\r\n") + "oops!"); }},
    {"notFound", [](int s, auto&) { RawServer::Send(s, Head("404 Not Found", "Content-Length: 0\r\n")); }},
    {"garbage", [](int s, auto&) { RawServer::Send(s, std::string("\x00\xff\x13 not http at all\r\n\r\n", 24)); }},
    {"notJson", [](int s, auto&) { RawServer::Send(s, Head("200 OK", "Content-Length: 6\r\n") + "<html>"); }},
    {"truncated",
     [](int s, auto&) { RawServer::Send(s, Head("200 OK", "Content-Length: 1000\r\n") + R"({"Banner_on": fal)"); }},
    {"longerThanDeclared",
     [](int s, auto&) { RawServer::Send(s, Head("200 OK", "Content-Length: 10\r\n") + kFalseBanner); }},
    {"oversizedDeclared",
     [](int s, auto& open) {
       // The declared length is 100 MiB, and the server really does try to send that much.
       RawServer::Send(s, Head("200 OK", "Content-Length: 104857600\r\n"));
       Stream(s, open, 104857600);
     }},
    {"oversizedUndeclared",
     [](int s, auto& open) {
       // With neither a length nor chunking, the body ends only when the connection closes, so the
       // client cannot know the size beforehand and has to count what it receives.
       RawServer::Send(s, "HTTP/1.0 200 OK\r\n\r\n{\"Banner_on\": false, \"pad\": \"");
       Stream(s, open, 104857600);
     }},
    {"slowDrip",
     [](int s, auto& open) {
       // A correct reply, only slow: 52 bytes at 40 ms each take about 2.1 s, past the 1 s
       // time-out. Since bytes keep arriving, a limit on silence alone would never end it; the
       // limit has to cover the whole transfer.
       RawServer::Send(s, Head("200 OK", "Content-Length: 52\r\n"));
       for (const char* p = kFalseBanner; *p && open(); ++p) {
         if (!RawServer::Send(s, std::string_view(p, 1))) return;
         std::this_thread::sleep_for(std::chrono::milliseconds(40));
       }
     }},
    {"noAnswer",
     [](int, auto& open) {
       while (open()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
     }},
    {"redirectToFile", [](int s, auto&) { RawServer::Send(s, Head("302 Found", "Location: file:///etc/passwd\r\n")); }},
    {"redirectLoop", [](int s, auto&) { RawServer::Send(s, Head("302 Found", "Location: /again\r\n")); }},
};

// On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so a reply that was held
// and freed again before the second reading still counts.
long PeakMemoryKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class NetworkFaultTest : public testing::TestWithParam<FaultCase> {
protected:
  // The address and the 1 s time-out are set before the component exists, and the templates are
  // registered before one is instantiated by name.
  void Launch(const std::string& url) {
    world.settings().Set("remote_config.url", url);
    world.settings().Set("remote_config.fetch_timeout_s", 1);
    Kavuri::Pondra::RegisterServiceTemplates(world);
    config = world.Instantiate("FirebaseRemoteConfigVariables")->GetComponent<FirebaseRemoteConfigVariables>();
  }

  testing_support::TestWorld tw;
  // Refers into tw, so it must be declared after it.
  engine::World& world = tw.world();
  FirebaseRemoteConfigVariables* config = nullptr;
};

TEST_P(NetworkFaultTest, PlayGoesOnTheEndCallbackComesOnceAndTheDefaultsStay) {
  // Local to the test, so the server stops before the fixture's world is torn down.
  RawServer server(GetParam().answer);
  Launch(server.url("/config"));
  // Read after the launch, so that building the world is not counted as growth.
  long memoryBefore = PeakMemoryKiB();
  int ends = 0;
  config->Fetch([&] { ++ends; });
  // Every frame runs; the fetch ends by its 1 s time-out at the latest.
  for (int frame = 0; frame < 90; ++frame) world.StepFrames(1);
  EXPECT_EQ(world.time().frameCount, 90);
  EXPECT_EQ(ends, 1);
  // More frames after the end, to catch a callback that comes a second time.
  world.StepFrames(120);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(tw.log().Count("FirebaseRemoteConfig: Fetch encountered an error."), 1);
  EXPECT_TRUE(config->Banner_on());
  EXPECT_EQ(config->Interstitial_startCount(), 3);
  // A transfer still pending here would mean that the fetch reported its end without letting go of
  // the connection.
  EXPECT_EQ(engine::HttpClient::Of(world).pendingTransfers(), 0);
  // A reply is never held past its cap (256 KiB): the process barely grows.
  EXPECT_LT(PeakMemoryKiB() - memoryBefore, 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFaultTest, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Shares the fixture but has no parameter, so GetParam must not be called here. Nothing listens on
// the port: the connection itself fails, before any HTTP is spoken.
TEST_F(NetworkFaultTest, AClosedPortEndsTheFetchOnceWithTheDefaults) {
  Launch("http://127.0.0.1:" + std::to_string(testing_support::ClosedLocalPort()) + "/config");
  int ends = 0;
  config->Fetch([&] { ++ends; });
  world.StepFrames(120);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(config->Banner_on());
}

}  // namespace
