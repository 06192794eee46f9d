#pragma once

#include <curl/curl.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The process's HTTP session: one thread that runs every transfer of the process through one
// libcurl multi handle, with a share handle for cookies, name lookups, TLS sessions and
// connections. A cookie one request receives is sent by every other request to that host;
// cookies stay in memory and are never written to disk.
//
// Certificates are checked against the system's authorities, or, when the environment variable
// TRAMOX_CA_FILE names a file at the first request, against that file only.
//
// Threads: Post, SetTrustedAuthorities and Get from any thread; Add, Remove and every call the
// session makes run on the session's thread.
class HttpSession {
public:
    // Runs when a transfer ends, on the session's thread, with libcurl's result.
    using Done = std::function<void(CURLcode result)>;

    // The process's session, started at the first call.
    static HttpSession& Get();

    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Any thread: runs the call on the session's thread, soon, in the order handed over.
    // False when the session could not start (libcurl failed): the call never runs.
    bool Post(std::function<void()> call);
    // Any thread: as Post, but without waking the session: the call runs at the session's next
    // turn, at the latest a poll period (one second) later. For work that may wait, so that the
    // caller never pays for a wake-up (a cancel on the user interface thread).
    bool Defer(std::function<void()> call);

    // Session's thread: gives the easy handle the session's cookies, caches and authorities
    // and starts its transfer; done hears its end, unless it is removed first. False when
    // libcurl refused it (done is then never called).
    bool Add(CURL* easy, Done done);
    // Session's thread: stops the handle's transfer; its done is not called. The caller then
    // cleans the handle up.
    void Remove(CURL* easy);

    // Any thread: the file of the authorities trusted from the next transfer on; empty for the
    // system's. For tests that change it within one process.
    static void SetTrustedAuthorities(const std::string& path);

private:
    HttpSession();
    ~HttpSession();

    bool Queue(std::function<void()> call, bool wake);
    void Run();
    void Configure(CURL* easy);
    static void Lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* easy, curl_lock_data data, void* self);

    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    // One lock per kind of shared data, as libcurl asks.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_shareLocks;

    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;  // guarded by m_mutex
    bool m_stopping = false;                     // guarded by m_mutex

    std::map<CURL*, Done> m_transfers;  // the session's thread only
    std::thread m_thread;
};
