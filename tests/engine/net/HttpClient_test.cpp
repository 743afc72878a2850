// The HTTP client against a real server on 127.0.0.1: answers of every kind,
// the time-out, files, the main-thread completion, frame tasks, the trace and
// a clean shutdown with a transfer still hanging.
#include "engine/net/HttpClient.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>

using namespace engine;
using testing_support::LocalHttpServer;
using testing_support::StepUntil;

namespace {

class Host : public Component {};

class HttpClientTest : public ::testing::Test {
protected:
  LocalHttpServer server;
  testing_support::TestWorld tw;
  World& world = tw.world();
  HttpClient& http = HttpClient::Of(world);

  std::shared_ptr<HttpRequest> GetAndWait(const std::string& url, double timeout = 5) {
    auto request = http.Get(url, timeout);
    EXPECT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
    return request;
  }
};

struct AnswerCase {
  const char* name;
  LocalHttpServer::Mode mode;
  long status;
  const char* body;
};

class HttpAnswerTest : public HttpClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswerTest, AnHttpAnswerOfAnyStatusIsNotANetworkError) {
  const auto& c = GetParam();
  server.SetMode(c.mode);
  server.SetBody(R"({"a": 1})");
  auto request = GetAndWait(server.url("/page?x=1"));
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), c.status);
  EXPECT_EQ(request->text(), c.body);
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.requests()[0].target, "/page?x=1");
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswerTest,
                         ::testing::Values(AnswerCase{"ok", LocalHttpServer::Mode::Ok, 200, R"({"a": 1})"},
                                           AnswerCase{"notFound", LocalHttpServer::Mode::NotFound, 404, "no such page"},
                                           AnswerCase{"serverError", LocalHttpServer::Mode::ServerError, 500, "server error"},
                                           AnswerCase{"notJson", LocalHttpServer::Mode::NotJson, 200, "<html>not json</html>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, AServerThatNeverAnswersEndsInANetworkErrorAfterTheTimeOut) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  auto started = std::chrono::steady_clock::now();
  auto request = http.Get(server.url("/hang"), 1);
  ASSERT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
  EXPECT_EQ(request->responseCode(), 0);
  EXPECT_GE(waited, 0.95);
  EXPECT_LT(waited, 4.0);
}

TEST_F(HttpClientTest, TheMaximumTimeOutSettingBoundsLongerTimeOuts) {
  world.settings().Set("http.max_timeout_s", 0.3);
  HttpClient bounded(world);
  EXPECT_EQ(bounded.maxTimeout(), 0.3);
  server.SetMode(LocalHttpServer::Mode::Hang);
  auto started = std::chrono::steady_clock::now();
  auto request = bounded.Get(server.url("/hang"), 30);
  ASSERT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(request->timeoutSeconds(), 30);  // what was asked for
}

TEST_F(HttpClientTest, AClosedPortIsANetworkError) {
  // A port that was just free: bound, never listened on, closed.
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int port = ntohs(address.sin_port);
  ::close(socket);
  auto request = GetAndWait("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(HttpClientTest, FileUrlsReadFilesAndAMissingFileIsANetworkError) {
  auto file = tw.dataDir() / "answer.json";
  std::ofstream(file) << R"({"k": "v"})";
  auto found = GetAndWait("file://" + file.string());
  EXPECT_FALSE(found->isNetworkError());
  EXPECT_EQ(found->responseCode(), 200);
  EXPECT_EQ(found->text(), R"({"k": "v"})");

  auto missing = GetAndWait("file://" + (tw.dataDir() / "missing.json").string());
  EXPECT_TRUE(missing->isNetworkError());
  EXPECT_EQ(missing->responseCode(), 0);
}

TEST_F(HttpClientTest, ARequestCompletesOnTheMainThreadOnlyWhenAFrameDrainsItsAnswer) {
  auto request = http.Get(server.url("/"), 5);
  std::thread::id completedOn;
  request->OnCompleted([&] { completedOn = std::this_thread::get_id(); });
  ASSERT_TRUE(server.WaitForRequests(1));
  // The answer arrives on the transfer thread; nothing changes until a frame runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(request->isDone());
  ASSERT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
  EXPECT_EQ(completedOn, std::this_thread::get_id());
}

TEST_F(HttpClientTest, AFrameTaskWaitsForItsRequest) {
  server.SetBody("hello");
  auto* host = world.CreateObject("host")->AddComponent<Host>();
  std::string seen;
  bool finished = false;
  host->StartTask([](HttpClient& http, std::string url, std::string& seen, bool& finished) -> Task {
    auto request = http.Get(url, 5);
    co_await request;
    seen = std::to_string(request->responseCode()) + " " + request->text();
    finished = true;
  }(http, server.url("/task"), seen, finished));
  EXPECT_FALSE(finished);
  ASSERT_TRUE(StepUntil(world, [&] { return finished; }));
  EXPECT_EQ(seen, "200 hello");
}

TEST_F(HttpClientTest, EveryEndedRequestIsTraced) {
  server.SetMode(LocalHttpServer::Mode::NotFound);
  GetAndWait(server.url("/missing"));
  server.SetMode(LocalHttpServer::Mode::Hang);
  GetAndWait(server.url("/slow"), 0.2);
  auto lines = tw.TraceOf("http");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["method"], "GET");
  EXPECT_EQ(lines[0]["url"], server.url("/missing"));
  EXPECT_EQ(lines[0]["status"], 404);
  EXPECT_EQ(lines[0]["error"], "");
  EXPECT_EQ(lines[1]["status"], 0);
  EXPECT_NE(lines[1]["error"].get<std::string>(), "");
}

TEST_F(HttpClientTest, BackgroundRequestsPostTheirBodyAndAnswerOffTheMainThread) {
  std::promise<std::pair<HttpResponse, std::thread::id>> answered;
  HttpRequestSpec spec;
  spec.method = "POST";
  spec.url = server.url("/upload");
  spec.body = "line 1\nline 2\n";
  spec.contentType = "application/x-ndjson";
  spec.timeoutSeconds = 5;
  http.SendInBackground(spec, [&](const HttpResponse& r) { answered.set_value({r, std::this_thread::get_id()}); });
  auto future = answered.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [response, thread] = future.get();
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(thread, std::this_thread::get_id());
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].body, "line 1\nline 2\n");
  // Its trace line comes on the main thread with the next frame.
  EXPECT_TRUE(tw.TraceOf("http").empty());
  world.StepFrames(1);
  EXPECT_EQ(tw.TraceOf("http").size(), 1u);
}

TEST_F(HttpClientTest, DestroyingTheWorldWithARequestHangingJoinsPromptlyAndCallsNothing) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  std::atomic<bool> called{false};
  HttpRequestSpec spec;
  spec.url = server.url("/hang");
  spec.timeoutSeconds = 30;
  http.SendInBackground(spec, [&](const HttpResponse&) { called = true; });
  auto request = http.Get(server.url("/hang"), 30);
  ASSERT_TRUE(server.WaitForRequests(2));
  EXPECT_EQ(http.pendingTransfers(), 2);
  auto started = std::chrono::steady_clock::now();
  tw.Restart();  // the old world and its client go
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0);
  EXPECT_FALSE(called);
  EXPECT_FALSE(request->isDone());
}

}  // namespace
