#include "distribution/online/HttpRequest.h"

#include "distribution/online/HttpConnStatus.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The owner's thread of the tests: calls queue up until the test runs them.
class QueueExecutor {
public:
    CHttpRequest::Executor Executor() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        };
    }
    void RunAll() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_calls.empty()) {
                    return;
                }
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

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

// A small HTTP server on 127.0.0.1 (port 0): answers each path as the test set it up, one
// connection at a time. "/slow" answers only once released.
class TestHttpServer {
public:
    TestHttpServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestHttpServer() {
        m_stop = true;
        Release();
        m_thread.join();
        ::close(m_listener);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::string LastRequest() {
        std::lock_guard lock(m_mutex);
        return m_lastRequest;
    }
    int Answered() const { return m_answered.load(); }
    int Received() const { return m_received.load(); }

private:
    void Serve() {
        while (!m_stop) {
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t read = ::recv(connection, buffer, sizeof buffer, 0);
                if (read <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(read));
            }
            {
                std::lock_guard lock(m_mutex);
                m_lastRequest = request;
            }
            ++m_received;
            Answer(connection, request);
            ::close(connection);
            ++m_answered;
        }
    }

    void Answer(int connection, const std::string& request) {
        std::string status = "200 OK";
        std::string body;
        if (request.rfind("GET /answer ", 0) == 0) {
            body = R"({"number":"5.10.0","url":"https://example.org/u","md5sum":"ab"})";
        } else if (request.rfind("GET /slow ", 0) == 0) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_released; });
            body = "late";
        } else {
            status = "404 Not Found";
            body = "not here";
        }
        const std::string answer = "HTTP/1.1 " + status +
                                   "\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body;
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_received{0};
    std::atomic<int> m_answered{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;          // guarded by m_mutex
    std::string m_lastRequest;        // guarded by m_mutex
    std::thread m_thread;
};

class HttpRequestTest : public ::testing::Test {
protected:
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
    receiver.onDone = [&] { seen = request.GetResponse() ? request.GetResponse() : ""; };

    ASSERT_EQ(request.Send(&receiver, m_server.Url("/answer")), 0);
    ASSERT_EQ(receiver.calls, std::vector<std::string>{"start"});  // before Send returns
    ASSERT_TRUE(RunUntilDone(receiver));

    EXPECT_EQ(receiver.Course(),
              (std::vector<std::string>{"start", "status 100", "done ok"}));
    EXPECT_EQ(seen, R"({"number":"5.10.0","url":"https://example.org/u","md5sum":"ab"})");
    EXPECT_EQ(request.GetResponseLength(), seen.size());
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
    ASSERT_NE(request.GetResponse(), nullptr);
    EXPECT_STREQ(request.GetResponse(), "not here");
}

TEST_F(HttpRequestTest, RefusedPortFailsWithoutResponse) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver receiver;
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
    ASSERT_EQ(request.Send(&receiver, "file:///etc/hostname"), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.calls.back(), "done failed");
    EXPECT_EQ(request.GetResponse(), nullptr);
}

TEST_F(HttpRequestTest, ClosedMidRequestCallsNothingMore) {
    RecordingReceiver receiver;
    {
        CHttpRequest request(m_executor.Executor());
        ASSERT_EQ(request.Send(&receiver, m_server.Url("/slow")), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_server.Received() == 1; }));
        m_executor.RunAll();
    }
    const std::vector<std::string> before = receiver.calls;
    m_server.Release();
    ASSERT_TRUE(WaitUntil([&] { return m_server.Answered() == 1; }));
    m_executor.RunAll();
    EXPECT_EQ(receiver.calls, before);
    EXPECT_FALSE(receiver.done);
}

TEST_F(HttpRequestTest, NextRequestFromTheDoneCall) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver first;
    RecordingReceiver second;
    first.onDone = [&] { request.Send(&second, m_server.Url("/answer")); };
    ASSERT_EQ(request.Send(&first, m_server.Url("/missing")), 0);
    ASSERT_TRUE(RunUntilDone(second));
    EXPECT_EQ(first.Course(), (std::vector<std::string>{"start", "status 101", "done failed"}));
    EXPECT_EQ(second.Course(), (std::vector<std::string>{"start", "status 100", "done ok"}));
    EXPECT_EQ(request.GetResponseLength(),
              std::string(R"({"number":"5.10.0","url":"https://example.org/u","md5sum":"ab"})")
                  .size());
}

TEST_F(HttpRequestTest, NewSendDropsTheRunningRequest) {
    CHttpRequest request(m_executor.Executor());
    RecordingReceiver slow;
    RecordingReceiver next;
    ASSERT_EQ(request.Send(&slow, m_server.Url("/slow")), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_server.Received() == 1; }));
    ASSERT_EQ(request.Send(&next, m_server.Url("/answer")), 0);
    m_server.Release();
    ASSERT_TRUE(RunUntilDone(next));
    EXPECT_FALSE(slow.done);
    EXPECT_EQ(next.calls.back(), "done ok");
}

}  // namespace
