#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A loopback stand-in for the online services, for tests and manual runs. It serves HTTP and
// HTTPS on 127.0.0.1 (ports chosen by the system), keeps connections alive and serves several at
// once. Its HTTPS endpoints each show one certificate: good (issued by the test authority, whose
// file AuthorityFile names), expired, issued for another name, and issued by an unknown
// authority. Every request that reaches it is recorded; each path answers by its script.
//
// Threads: every method from any thread.
class OnlineServiceStandIn {
public:
    enum class Endpoint { Http, Https, HttpsExpired, HttpsOtherName, HttpsUnknownAuthority };

    // How a path answers.
    struct Script {
        Script() = default;
        Script(int answerStatus, std::string answerBody,
               std::vector<std::string> answerHeaders = {})
            : status(answerStatus),
              body(std::move(answerBody)),
              headers(std::move(answerHeaders)) {}
        // Answers only once Release was called.
        static Script Held(int status, std::string body) {
            Script script(status, std::move(body));
            script.held = true;
            return script;
        }
        // Closes the connection without an answer.
        static Script Closed() {
            Script script;
            script.closeWithoutAnswer = true;
            return script;
        }

        int status = 200;
        std::string body;
        // Further header lines, "Name: value" each (e.g. "Location: ...", "Set-Cookie: ...").
        std::vector<std::string> headers;
        int delayMs = 0;
        // Answers only once Release was called.
        bool held = false;
        // Closes the connection without an answer.
        bool closeWithoutAnswer = false;
    };

    struct Request {
        Endpoint endpoint = Endpoint::Http;
        std::string method;
        std::string path;
        std::string query;
        // In the order received, names and values as sent.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The value of the first header of that name (any case); empty when there is none.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
    };

    OnlineServiceStandIn();
    ~OnlineServiceStandIn();
    OnlineServiceStandIn(const OnlineServiceStandIn&) = delete;
    OnlineServiceStandIn& operator=(const OnlineServiceStandIn&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", then the path (and query).
    std::string Url(Endpoint endpoint, const std::string& path) const;
    // The PEM file of the test authority, for TRAMOX_CA_FILE.
    const std::filesystem::path& AuthorityFile() const { return m_authorityFile; }

    // A path not set answers 404 "not here".
    void SetScript(const std::string& path, Script script);
    // Lets the held answers go, now and later.
    void Release();

    std::vector<Request> Requests() const;
    size_t RequestCount() const;
    // Connections accepted so far (TLS handshakes that failed included).
    size_t ConnectionCount() const;

    // The fields of a form body or query: "name=value" pairs joined by "&", "+" a blank and
    // "%XX" a byte. A part without "=" is a name with an empty value.
    static std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text);
    static std::string DecodeFormText(const std::string& text);

private:
    struct Listener;
    struct Connection;

    void Accept();
    void Serve(Endpoint endpoint, std::shared_ptr<Connection> connection);
    bool Answer(Connection& connection, const Request& request);

    std::filesystem::path m_folder;
    std::filesystem::path m_authorityFile;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    int m_wake[2] = {-1, -1};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;                           // guarded by m_mutex
    bool m_released = false;                       // guarded by m_mutex
    std::map<std::string, Script> m_scripts;       // guarded by m_mutex
    std::vector<Request> m_requests;               // guarded by m_mutex
    size_t m_connections = 0;                      // guarded by m_mutex
    std::set<int> m_openSockets;                   // guarded by m_mutex
    std::vector<std::thread> m_connectionThreads;  // guarded by m_mutex
    std::thread m_acceptor;
};
