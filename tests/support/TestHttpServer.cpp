/*
 * Runs a loopback HTTP server on one background thread, which accepts a connection, reads the
 * request head, looks its path up in the answer table, sends one response and closes. The test's
 * thread fills that table and reads the last request under the same mutex, while the counters are
 * atomics. A held answer blocks the serving thread on the condition variable, so further
 * connections wait in the listen backlog until Release.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TestHttpServer::TestHttpServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the test HTTP server cannot listen");
    }
    // The port was zero at bind, so the system picked one; getsockname above filled in the real
    // number.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
    // Stop is set before the release: a thread stuck on a held answer wakes, finishes it and then
    // leaves its loop, so the join returns.
    m_stop = true;
    Release();
    m_thread.join();
    ::close(m_listener);
}

void TestHttpServer::SetAnswer(const std::string& path, int status, const std::string& body,
                               bool held) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = {status, body, held};
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestHttpServer::Release() {
    std::lock_guard lock(m_mutex);
    // Stays set: held answers requested after this go out at once.
    m_released = true;
    m_changed.notify_all();
}

std::string TestHttpServer::LastRequest() {
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

void TestHttpServer::Serve() {
    while (!m_stop) {
        pollfd ready{m_listener, POLLIN, 0};
        // The 20 ms limit lets the loop notice m_stop when no client connects.
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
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
        // Counted before the answer, so a held request shows as received but not yet answered.
        ++m_received;
        Respond(connection, request);
        ::close(connection);
        ++m_answered;
    }
}

void TestHttpServer::Respond(int connection, const std::string& request) {
    // "GET <path> HTTP/1.1"
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path =
        end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
    Answer answer;
    {
        std::unique_lock lock(m_mutex);
        const auto found = m_answers.find(path);
        if (found != m_answers.end()) {
            // A copy, so a later SetAnswer does not change a response already under way.
            answer = found->second;
        } else {
            answer.body = "not here";
        }
        if (answer.held) {
            m_changed.wait(lock, [this] { return m_released; });
        }
    }
    const std::string text = "HTTP/1.1 " + std::to_string(answer.status) +
                             (answer.status < 400 ? " OK" : " Error") +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                             answer.body;
    ::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}
