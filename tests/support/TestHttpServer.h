#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A small HTTP server on 127.0.0.1 (port 0) for the online clients' tests: one connection at a
// time, each path answered as the test set it up (404 for any other). A held path answers only
// once released.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void SetAnswer(const std::string& path, int status, const std::string& body, bool held = false);
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;
    // Lets the held answers go.
    void Release();

    std::string LastRequest();
    int Received() const { return m_received.load(); }
    int Answered() const { return m_answered.load(); }

private:
    struct Answer {
        int status = 404;
        std::string body;
        bool held = false;
    };

    void Serve();
    void Respond(int connection, const std::string& request);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_received{0};
    std::atomic<int> m_answered{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Answer> m_answers;  // guarded by m_mutex
    bool m_released = false;                  // guarded by m_mutex
    std::string m_lastRequest;                // guarded by m_mutex
    std::thread m_thread;
};
