/*
 * Runs HTTP transfers on one background thread around a libcurl multi handle. Other threads hand
 * closures over through a mutex-guarded queue; the loop takes the whole queue, runs it, drives the
 * transfers, passes each finished one to its callback and then sleeps until the next event. The
 * transfer map has no lock of its own, so it may be touched only from that thread, or after it has
 * been joined. Every handle added is attached to the share handle, whose lock callbacks lead back
 * into the session's array of mutexes.
 */
#include "distribution/online/HttpSession.h"

#include "core/foundation/SystemFunctions.h"

#include <cstdlib>
#include <utility>

namespace {

// The longest the thread sleeps without a call or a socket event; a wake-up ends it early.
constexpr int kPollMs = 1000;

struct TrustedAuthorities {
    std::mutex mutex;
    std::optional<std::string> file;  // guarded by mutex; unset until the first transfer
};

TrustedAuthorities& Authorities() {
    static TrustedAuthorities authorities;
    return authorities;
}

// Returns a copy made while the lock is held, so a later SetTrustedAuthorities cannot change the
// string a transfer is being configured with. An unset variable is stored as an empty string, so
// the environment is looked up once.
std::string TrustedAuthorityFile() {
    TrustedAuthorities& authorities = Authorities();
    std::lock_guard lock(authorities.mutex);
    if (!authorities.file) {
        const char* file = std::getenv("TRAMOX_CA_FILE");
        authorities.file = file != nullptr ? file : "";
    }
    return *authorities.file;
}

}  // namespace

HttpSession& HttpSession::Get() {
    static HttpSession session;
    return session;
}

HttpSession::HttpSession() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_share = curl_share_init();
    if (m_share != nullptr) {
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &HttpSession::Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &HttpSession::Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        for (const curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS,
                                          CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
            curl_share_setopt(m_share, CURLSHOPT_SHARE, data);
        }
    }
    // On failure the thread stays unstarted, and Queue reads exactly that as its sign to refuse
    // calls.
    if (m_multi == nullptr || m_share == nullptr) {
        DebugPrint("HTTP session not started: libcurl did not start\r\n");
        return;
    }
    // Started last, because Run uses the multi handle at once.
    m_thread = std::thread([this] { Run(); });
}

// The order matters: the flag is set under the mutex, the wake-up ends a running poll, and only
// after the join may this thread touch the transfers. Transfers still open are detached without
// their callbacks; the easy handles themselves are not cleaned up here.
HttpSession::~HttpSession() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        m_thread.join();
    }
    for (auto& [easy, done] : m_transfers) {
        curl_multi_remove_handle(m_multi, easy);
    }
    if (m_multi != nullptr) {
        curl_multi_cleanup(m_multi);
    }
    if (m_share != nullptr) {
        curl_share_cleanup(m_share);
    }
}

bool HttpSession::Post(std::function<void()> call) {
    return Queue(std::move(call), true);
}

bool HttpSession::Defer(std::function<void()> call) {
    return Queue(std::move(call), false);
}

bool HttpSession::Queue(std::function<void()> call, bool wake) {
    if (!m_thread.joinable()) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    if (wake) {
        // Sent after the lock is released, so the woken thread does not run into it. A wake-up
        // that comes while the loop is not polling makes its next poll return at once, so a call
        // queued just after the swap does not wait out the period.
        curl_multi_wakeup(m_multi);
    }
    return true;
}

bool HttpSession::Add(CURL* easy, Done done) {
    Configure(easy);
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        return false;
    }
    // Storing the callback after the handle was added loses no result: results are read by Run on
    // this same thread, thus not before this returns.
    m_transfers[easy] = std::move(done);
    return true;
}

void HttpSession::Remove(CURL* easy) {
    // A handle that has finished is no longer in the map, so removing it again does nothing.
    if (m_transfers.erase(easy) != 0) {
        curl_multi_remove_handle(m_multi, easy);
    }
}

void HttpSession::SetTrustedAuthorities(const std::string& path) {
    TrustedAuthorities& authorities = Authorities();
    std::lock_guard lock(authorities.mutex);
    authorities.file = path;
}

void HttpSession::Configure(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory only
    const std::string authorities = TrustedAuthorityFile();
    if (!authorities.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
        // Otherwise a certificate directory built into libcurl could still be consulted beside the
        // file.
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl match the certificate's name against the host; the peer check alone would
    // accept a valid certificate issued for another host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

void HttpSession::Run() {
    for (;;) {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_mutex);
            // Tested before the queue is taken, so calls still waiting when the session stops are
            // dropped without running.
            if (m_stopping) {
                return;
            }
            // Taking the queue out lets the calls run without the lock: a call may itself use Post
            // or Defer without deadlock, and what it queues runs in the next turn.
            calls.swap(m_calls);
        }
        for (const auto& call : calls) {
            call();
        }
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            // Copied now, because the message does not survive curl_multi_remove_handle below.
            const CURLcode result = message->data.result;
            const auto found = m_transfers.find(easy);
            if (found == m_transfers.end()) {
                continue;
            }
            // The callback is moved out and the handle fully detached before the callback runs, so
            // it may clean the handle up or add it again.
            Done done = std::move(found->second);
            m_transfers.erase(found);
            curl_multi_remove_handle(m_multi, easy);
            done(result);
        }
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
}

void HttpSession::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // The kind of data is the index of its mutex. The access type is ignored, so readers exclude
    // each other too.
    static_cast<HttpSession*>(self)->m_shareLocks[data].lock();
}

void HttpSession::Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<HttpSession*>(self)->m_shareLocks[data].unlock();
}
