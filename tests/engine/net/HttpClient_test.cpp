// The HTTP client against a real server on 127.0.0.1: answers of every kind,
// the frame each request ends on (its latency and time-out on the simulated
// clock), the reply cap, files, frame tasks, the trace and a clean shutdown
// with a transfer still hanging.
#include "engine/net/HttpClient.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace engine;
using testing_support::LocalHttpServer;
using testing_support::StepUntil;

namespace {

// An empty component, there only to own the frame task that AFrameTaskWaitsForItsRequest starts.
class Host : public Component {};

// Members are built in the order written and destroyed in reverse, so the server starts before the
// client's world and outlives it. Both world and http are references into what tw holds: after
// tw.Restart() they name the old world, and a test may not use them any more.
class HttpClientTest : public ::testing::Test {
protected:
  LocalHttpServer server;
  testing_support::TestWorld tw;
  World& world = tw.world();
  HttpClient& http = HttpClient::Of(world);

  // Steps frames until the request is done. The check is an EXPECT because ASSERT needs a function
  // returning void, so a request that never ends is reported here and still handed back to the
  // caller.
  std::shared_ptr<HttpRequest> GetAndWait(const std::string& url, double timeout = 5) {
    auto request = http.Get(url, timeout);
    EXPECT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
    return request;
  }
  // Frames stepped until the request is done (each frame is 1/60 s).
  int FramesUntilDone(const std::shared_ptr<HttpRequest>& request, int maxFrames = 60 * 60) {
    int frames = 0;
    // The cap of 3600 frames is one simulated minute, so a request that never ends shows as a
    // wrong count instead of an endless loop. A request already done gives 0.
    while (!request->isDone() && frames < maxFrames) {
      world.StepFrames(1);
      ++frames;
    }
    return frames;
  }
};

// One answer of the server and what the client must report for it. In Ok mode the body is the one
// given to SetBody; the other modes are expected to send a text of their own.
struct AnswerCase {
  const char* name;
  LocalHttpServer::Mode mode;
  long status;
  const char* body;
};
// Test names and failure messages show the case by its name.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Each case gets a fixture of its own, and so a new server whose request count starts at 0.
class HttpAnswerTest : public HttpClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswerTest, AnHttpAnswerOfAnyStatusIsNotANetworkError) {
  const auto& c = GetParam();
  server.SetMode(c.mode);
  // Set in every mode, but only the "ok" case expects it back.
  server.SetBody(R"({"a": 1})");
  auto request = GetAndWait(server.url("/page?x=1"));
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), c.status);
  EXPECT_EQ(request->text(), c.body);
  // An ASSERT, because the next line indexes the first request. The count of exactly 1 also shows
  // that a 404 or 500 is not tried again.
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.requests()[0].target, "/page?x=1");
}

// The last argument names each test after its case, as in
// Answers/HttpAnswerTest.AnHttpAnswerOfAnyStatusIsNotANetworkError/notFound. GoogleTest needs
// these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswerTest,
                         ::testing::Values(AnswerCase{"ok", LocalHttpServer::Mode::Ok, 200, R"({"a": 1})"},
                                           AnswerCase{"notFound", LocalHttpServer::Mode::NotFound, 404, "no such page"},
                                           AnswerCase{"serverError", LocalHttpServer::Mode::ServerError, 500, "server error"},
                                           AnswerCase{"notJson", LocalHttpServer::Mode::NotJson, 200, "<html>not json</html>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame count follows from the latency at 60 frames a second: 0.05 s gives 3 and 0.5 s gives
// 30, while a latency of 0 still takes 1 frame. With a server delay of 300 ms the request must
// still end on frame 3 with status 200, so the frame on which it falls due has to wait for the
// real answer.
TEST_F(HttpClientTest, ARequestEndsOnTheFrameOfItsLatencyHoweverLateTheRealAnswer) {
  struct Case {
    double latency;
    std::chrono::milliseconds serverDelay;
    int frames;
  };
  for (auto c : {Case{-1, std::chrono::milliseconds(0), 3}, Case{-1, std::chrono::milliseconds(300), 3},
                 Case{0.5, std::chrono::milliseconds(0), 30}, Case{0, std::chrono::milliseconds(100), 1}}) {
    SCOPED_TRACE(testing::Message() << "latency " << c.latency << " s, server delay " << c.serverDelay.count() << " ms");
    server.SetDelay(c.serverDelay);
    HttpRequestOptions options;
    options.url = server.url("/");
    // Far above each latency and server delay used here, so no case ends by its time-out.
    options.timeoutSeconds = 10;
    options.latencySeconds = c.latency;  // negative: http.latency_s, 0.05 s by default
    auto request = http.Send(options);
    EXPECT_EQ(FramesUntilDone(request), c.frames);
    EXPECT_EQ(request->responseCode(), 200);
  }
}

TEST_F(HttpClientTest, AServerThatNeverAnswersEndsInATimeOutAtStartPlusTheTimeOutOfTheSimulatedClock) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  auto request = http.Get(server.url("/hang"), 0.5);
  // 0.5 s at 60 frames a second is 30 frames. The default latency of 0.05 s does not end the
  // request earlier, as there is no answer to deliver.
  EXPECT_EQ(FramesUntilDone(request), 30);
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
  EXPECT_EQ(request->responseCode(), 0);
  EXPECT_EQ(http.pendingTransfers(), 0);  // the real transfer was abandoned
}

TEST_F(HttpClientTest, TheMaximumTimeOutSettingBoundsLongerTimeOuts) {
  world.settings().Set("http.max_timeout_s", 0.3);
  // A client of its own, built after the setting is in place; the fixture's http existed before
  // it.
  HttpClient bounded(world);
  EXPECT_EQ(bounded.maxTimeout(), 0.3);
  server.SetMode(LocalHttpServer::Mode::Hang);
  auto request = bounded.Get(server.url("/hang"), 30);
  // 0.3 s at 60 frames a second is 18 frames; the 30 s asked for would have taken 1800.
  EXPECT_EQ(FramesUntilDone(request), 18);
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_EQ(request->timeoutSeconds(), 30);  // what was asked for
}

// The cap is inclusive: 64 bytes pass and 65 fail. Both ways of sending are tried because a
// declared length can be judged before the body comes, while a chunked reply can only be counted
// as it arrives.
TEST_F(HttpClientTest, AReplyOverItsCapEndsAsANetworkErrorAndOneAtTheCapIsKept) {
  struct Case {
    LocalHttpServer::Mode mode;  // Ok declares the length; Drip sends chunks without one
    std::size_t bodyBytes;
    bool kept;
  };
  for (auto c : {Case{LocalHttpServer::Mode::Ok, 64, true}, Case{LocalHttpServer::Mode::Ok, 65, false},
                 Case{LocalHttpServer::Mode::Drip, 64, true}, Case{LocalHttpServer::Mode::Drip, 65, false}}) {
    SCOPED_TRACE(testing::Message() << (c.mode == LocalHttpServer::Mode::Ok ? "declared " : "chunked ")
                                    << c.bodyBytes << " bytes");
    server.SetMode(c.mode);
    server.SetBody(std::string(c.bodyBytes, 'x'));
    HttpRequestOptions options;
    options.url = server.url("/big");
    options.timeoutSeconds = 10;
    options.maxReplyBytes = 64;
    auto request = http.Send(options);
    FramesUntilDone(request);
    EXPECT_EQ(request->isNetworkError(), !c.kept);
    // A reply over the cap leaves the text empty, not cut off at 64 bytes.
    EXPECT_EQ(request->text().size(), c.kept ? c.bodyBytes : 0u);
    if (!c.kept) {
      EXPECT_EQ(request->error(), "reply larger than 64 bytes");
    }
  }
}

TEST_F(HttpClientTest, AClosedPortIsANetworkError) {
  const int port = testing_support::ClosedLocalPort();
  ASSERT_NE(port, 0) << "no free port to bind";
  auto request = GetAndWait("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(request->isNetworkError());
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(request->error().empty());
}

TEST_F(HttpClientTest, FileUrlsReadFilesAndAMissingFileIsANetworkError) {
  auto file = tw.dataDir() / "answer.json";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // request reads it.
  std::ofstream(file) << R"({"k": "v"})";
  auto found = GetAndWait("file://" + file.string());
  EXPECT_FALSE(found->isNetworkError());
  // A file that was read reports 200 like a web page, so callers can treat both kinds of address
  // alike; a missing one reports 0.
  EXPECT_EQ(found->responseCode(), 200);
  EXPECT_EQ(found->text(), R"({"k": "v"})");

  auto missing = GetAndWait("file://" + (tw.dataDir() / "missing.json").string());
  EXPECT_TRUE(missing->isNetworkError());
  EXPECT_EQ(missing->responseCode(), 0);

  // Addresses as RemoteConfigClient::ResolveUrl writes them, and the host's own name.
  std::ofstream(tw.dataDir() / "a b#%.json") << "spaced";
  // %20, %23 and %25 stand for the space, # and % of the file name. A bare # would start a
  // fragment, and a bare % an escape.
  auto escaped = GetAndWait("file://" + tw.dataDir().string() + "/a%20b%23%25.json");
  EXPECT_EQ(escaped->text(), "spaced");
  // The path starts with a slash, so it can follow a host name directly. An empty host and
  // localhost both mean this machine; another host is refused even though the path exists here.
  EXPECT_EQ(GetAndWait("file://localhost" + file.string())->text(), R"({"k": "v"})");
  EXPECT_TRUE(GetAndWait("file://elsewhere" + file.string())->isNetworkError());
}

TEST_F(HttpClientTest, ARequestCompletesOnTheMainThreadOnlyWhenAFrameDrainsItsAnswer) {
  auto request = http.Get(server.url("/"), 5);
  // A default thread id equals that of no running thread, so the last check also fails if the
  // callback never ran.
  std::thread::id completedOn;
  request->OnCompleted([&] { completedOn = std::this_thread::get_id(); });
  // The default latency of 0.05 s puts the end on the third frame.
  world.StepFrames(2);  // however soon the answer came, its frame has not
  EXPECT_FALSE(request->isDone());
  world.StepFrames(1);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(completedOn, std::this_thread::get_id());
}

TEST_F(HttpClientTest, AFrameTaskWaitsForItsRequest) {
  server.SetBody("hello");
  auto* host = world.CreateObject("host")->AddComponent<Host>();
  std::string seen;
  bool finished = false;
  // The task gets what it needs as parameters, not captures: a coroutine keeps its parameters in
  // its own frame, while captures would die with the temporary lambda at the end of this
  // statement. The url is copied for that reason; the references name locals that outlive the
  // task's work.
  host->StartTask([](HttpClient& http, std::string url, std::string& seen, bool& finished) -> Task {
    auto request = http.Get(url, 5);
    co_await request;
    seen = std::to_string(request->responseCode()) + " " + request->text();
    finished = true;
  }(http, server.url("/task"), seen, finished));
  // StartTask returns with the task still waiting at co_await, since no frame has been stepped to
  // end the request.
  EXPECT_FALSE(finished);
  ASSERT_TRUE(StepUntil(world, [&] { return finished; }));
  EXPECT_EQ(seen, "200 hello");
}

TEST_F(HttpClientTest, EveryEndedRequestIsTraced) {
  server.SetMode(LocalHttpServer::Mode::NotFound);
  GetAndWait(server.url("/missing"));
  server.SetMode(LocalHttpServer::Mode::Hang);
  GetAndWait(server.url("/slow"), 0.2);
  // One line for each ended request, in the order they ended: first the 404, which is an answer
  // and has no error, then the time-out with status 0 and an error text.
  auto lines = tw.TraceOf("http");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["method"], "GET");
  EXPECT_EQ(lines[0]["url"], server.url("/missing"));
  EXPECT_EQ(lines[0]["status"], 404);
  EXPECT_EQ(lines[0]["error"], "");
  EXPECT_EQ(lines[1]["status"], 0);
  EXPECT_NE(lines[1]["error"].get<std::string>(), "");
}

TEST_F(HttpClientTest, APostSendsItsBodyAndItsHookSeesTheAnswerOffTheMainThreadFirst) {
  HttpRequestOptions options;
  options.method = "POST";
  options.url = server.url("/upload");
  options.body = "line 1\nline 2\n";
  options.contentType = "application/x-ndjson";
  options.timeoutSeconds = 5;
  // The hook writes these on another thread. Only hookRan is atomic, so the hook must set
  // hookThread before it: once the main thread has seen hookRan true, it can read hookThread
  // without a race.
  std::atomic<bool> hookRan{false};
  std::thread::id hookThread;
  auto request = http.Send(options, [&](const HttpResponse& r) {
    hookThread = std::this_thread::get_id();
    hookRan = r.status == 200;
  });
  // Checks the order: by the time the request completes on the main thread, the hook must already
  // have run.
  request->OnCompleted([&] { EXPECT_TRUE(hookRan); });
  ASSERT_TRUE(StepUntil(world, [&] { return request->isDone(); }));
  EXPECT_NE(hookThread, std::this_thread::get_id());
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].body, "line 1\nline 2\n");
  // The hook does not add a trace line of its own.
  EXPECT_EQ(tw.TraceOf("http").size(), 1u);
}

TEST_F(HttpClientTest, DestroyingTheWorldWithRequestsHangingCallsNothing) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  std::atomic<bool> hookCalled{false};
  HttpRequestOptions options;
  options.url = server.url("/hang");
  options.timeoutSeconds = 30;
  // The hook holds a reference to a local, so a call after the test has returned would write to a
  // dead variable.
  auto first = http.Send(options, [&](const HttpResponse&) { hookCalled = true; });
  auto second = http.Get(server.url("/hang"), 0);
  // Both requests must have reached the server, so that the restart meets running transfers and
  // not ones yet to start.
  ASSERT_TRUE(server.WaitForRequests(2));
  EXPECT_EQ(http.pendingTransfers(), 2);
  tw.Restart();  // the old world and its client go; the transfers are abandoned
  EXPECT_FALSE(hookCalled);
  // The test still holds both requests after their client is gone: they stay readable, and
  // abandoning them does not count as completing them.
  EXPECT_FALSE(first->isDone());
  EXPECT_FALSE(second->isDone());
}

}  // namespace
