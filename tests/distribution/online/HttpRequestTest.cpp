/*
 * Runs requests against a local test server and records what the receiver is told. Send reports
 * the start at once; the end arrives when the test runs the queued executor, as status 100 or 101
 * followed by the done call. The tests wait by running that executor until done is set, then
 * compare the course of calls and the response kept. They also cover what happens when a request
 * is destroyed, replaced or followed by another from inside its own done call.
 */
#include "distribution/online/HttpRequest.h"

#include "distribution/online/HttpConnStatus.h"
#include "tests/support/FreePort.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps the calls as text in their order of arrival. Progress is only counted, since the number of
// such calls depends on how the bytes come in.
class RecordingReceiver : public CHttpConnStatus {
public:
    void OnStatus(uint32_t code) override { calls.push_back("status " + std::to_string(code)); }
    void OnProgress(uint32_t progress, uint32_t) override {
        lastProgress = progress;
        ++progressCalls;
    }
    void OnRequestDone(bool success) override {
        calls.push_back(success ? "done ok" : "done failed");
        done = true;
        // Runs inside the done call itself, so a test can read the response or send again at that
        // very moment.
        if (onDone) {
            onDone();
        }
    }
    void OnRequestStart() override { calls.push_back("start"); }
    void OnSecurityProblem(uint32_t problem) override {
        calls.push_back("security " + std::to_string(problem));
    }

    // The calls that tell the request's course: start, the end status, done.
    std::vector<std::string> Course() const {
        std::vector<std::string> course;
        for (const std::string& call : calls) {
            // Other status codes are left out so that the comparison does not depend on the stages
            // in between. The prefix test takes both "done ok" and "done failed".
            if (call == "start" || call == "status 100" || call == "status 101" ||
                call.rfind("done", 0) == 0) {
                course.push_back(call);
            }
        }
        return course;
    }

    std::vector<std::string> calls;
    uint32_t lastProgress = 0;
    int progressCalls = 0;
    bool done = false;
    std::function<void()> onDone;
};

constexpr const char* kAnswer =
    R"({"number":"5.10.0","url":"https://example.org/u","md5sum":"ab"})";

class HttpRequestTest : public ::testing::Test {
protected:
    HttpRequestTest() {
        m_server.SetAnswer("/answer", 200, kAnswer);
        // The last argument holds the answer back until Release is called, which keeps a request
        // running for as long as a test needs it.
        m_server.SetAnswer("/slow", 200, "late", true);
    }

    // The done flag is not reset, so each request to be waited for needs a receiver of its own.
    bool RunUntilDone(RecordingReceiver& receiver) {
        return WaitUntil([&] {
            m_executor.RunAll();
            return receiver.done;
        });
    }

    QueueExecutor m_executor;
    TestHttpServer m_server;
};

TEST_F(HttpRequestTest, JsonAnswerArrivesWholeBeforeDone) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
    std::string seen;
    // Copies the response during the done call, which proves that it was complete by then.
    // GetResponse can be null, and a string must not be built from that.
    receiver.onDone = [&] { seen = request.GetResponse() ? request.GetResponse() : ""; };

    ASSERT_EQ(request.Send(&receiver, m_server.Url("/answer")), 0);
    ASSERT_EQ(receiver.calls, std::vector<std::string>{"start"});  // before Send returns
    ASSERT_TRUE(RunUntilDone(receiver));

    EXPECT_EQ(receiver.Course(),
              (std::vector<std::string>{"start", "status 100", "done ok"}));
    EXPECT_EQ(seen, kAnswer);
    EXPECT_EQ(request.GetResponseLength(), seen.size());
    // The last progress call must report the full size of the answer.
    EXPECT_EQ(receiver.lastProgress, seen.size());
    EXPECT_GT(receiver.progressCalls, 0);
    const std::string sent = m_server.LastRequest();
    EXPECT_EQ(sent.rfind("GET /answer HTTP/1.1\r\n", 0), 0u) << sent;
    EXPECT_NE(sent.find(std::string("User-Agent: ") + CHttpRequest::kUserAgent + "\r\n"),
              std::string::npos);
}

TEST_F(HttpRequestTest, NotFoundFailsAndKeepsTheBytes) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
    ASSERT_EQ(request.Send(&receiver, m_server.Url("/missing")), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.Course(),
              (std::vector<std::string>{"start", "status 101", "done failed"}));
    // A failed status does not discard the body: the text the server sent with it stays readable,
    // unlike an answer above the cap or a refused connection, which leave null.
    ASSERT_NE(request.GetResponse(), nullptr);
    EXPECT_STREQ(request.GetResponse(), "not here");
}

// An answer is held whole in memory: one past the cap fails and keeps nothing of it, whatever
// its status; one of exactly the cap arrives whole.
TEST_F(HttpRequestTest, AnAnswerLargerThanTheCapFailsAndKeepsNothing) {
    const std::string atCap(CHttpRequest::kMaxResponseBytes, 'x');
    m_server.SetAnswer("/cap", 200, atCap);
    // One byte above the cap, the smallest answer that must fail.
    m_server.SetAnswer("/huge", 200, atCap + "y");
    {
        CHttpRequest request(m_executor.Executor());
        RecordingReceiver receiver;
        ASSERT_EQ(request.Send(&receiver, m_server.Url("/huge")), 0);
        ASSERT_TRUE(RunUntilDone(receiver));
        EXPECT_EQ(receiver.Course(),
                  (std::vector<std::string>{"start", "status 101", "done failed"}));
        EXPECT_EQ(request.GetResponse(), nullptr);
        EXPECT_EQ(request.GetResponseLength(), 0u);
    }
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
    ASSERT_EQ(request.Send(&receiver, m_server.Url("/cap")), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.Course(), (std::vector<std::string>{"start", "status 100", "done ok"}));
    EXPECT_EQ(request.GetResponseLength(), atCap.size());
}

TEST_F(HttpRequestTest, RefusedPortFailsWithoutResponse) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
    // Nothing listens on this port. Send still returns 0, because the failure shows only later and
    // reaches the receiver as status 101 and the done call.
    const std::string url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/answer";
    ASSERT_EQ(request.Send(&receiver, url), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.Course(),
              (std::vector<std::string>{"start", "status 101", "done failed"}));
    EXPECT_EQ(request.GetResponse(), nullptr);
    EXPECT_EQ(request.GetResponseLength(), 0u);
}

TEST_F(HttpRequestTest, OnlyWebAddressesAreFetched) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
    // A scheme that is not fetched is also not refused by Send itself: it returns 0 and the
    // failure arrives through the done call, so callers have one place to handle it.
    ASSERT_EQ(request.Send(&receiver, "file:///etc/hostname"), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.calls.back(), "done failed");
    EXPECT_EQ(request.GetResponse(), nullptr);
}

TEST_F(HttpRequestTest, ClosedMidRequestCallsNothingMore) {
    // Declared outside the inner block so that it outlives the request and could still record a
    // late call.
    RecordingReceiver receiver;
    {
        CHttpRequest request(m_executor.Executor());
        ASSERT_EQ(request.Send(&receiver, m_server.Url("/slow")), 0);
        // Makes sure that the request is really under way when the block ends. RunAll then
        // delivers the calls queued so far, so that only later ones could change the list.
        ASSERT_TRUE(WaitUntil([&] { return m_server.Received() == 1; }));
        m_executor.RunAll();
    }
    const std::vector<std::string> before = receiver.calls;
    m_server.Release();
    // Waiting until the server has answered, then running the executor, gives a stray call every
    // chance to show up before the lists are compared.
    ASSERT_TRUE(WaitUntil([&] { return m_server.Answered() == 1; }));
    m_executor.RunAll();
    EXPECT_EQ(receiver.calls, before);
    EXPECT_FALSE(receiver.done);
}

TEST_F(HttpRequestTest, NextRequestFromTheDoneCall) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver first;
    RecordingReceiver second;
    // Sends again on the same object while its done call is still running. The first receiver must
    // get nothing more, and the new request must not be disturbed when that call returns.
    first.onDone = [&] { request.Send(&second, m_server.Url("/answer")); };
    ASSERT_EQ(request.Send(&first, m_server.Url("/missing")), 0);
    ASSERT_TRUE(RunUntilDone(second));
    EXPECT_EQ(first.Course(), (std::vector<std::string>{"start", "status 101", "done failed"}));
    EXPECT_EQ(second.Course(), (std::vector<std::string>{"start", "status 100", "done ok"}));
    // The object now holds the second answer; the text of the failed first request is gone.
    EXPECT_EQ(request.GetResponseLength(), std::string(kAnswer).size());
}

TEST_F(HttpRequestTest, NewSendDropsTheRunningRequest) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver slow;
    RecordingReceiver next;
    ASSERT_EQ(request.Send(&slow, m_server.Url("/slow")), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_server.Received() == 1; }));
    ASSERT_EQ(request.Send(&next, m_server.Url("/answer")), 0);
    // The held answer is let go only after the second Send, so it could arrive while the new
    // request runs. It must neither reach the first receiver nor end the second request.
    m_server.Release();
    ASSERT_TRUE(RunUntilDone(next));
    EXPECT_FALSE(slow.done);
    EXPECT_EQ(next.calls.back(), "done ok");
}

}  // namespace
