#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CHttpConnStatus;

// One HTTP GET at a time, run by libcurl on a thread of its own. Send returns at once; the
// receiver hears of the request through the owner's executor, so every call reaches it on the
// owner's thread, and the whole response is in the request before OnRequestDone. A request that
// is released (a new Send, ReleaseBinding, the destructor) is cancelled: its receiver hears
// nothing more of it.
//
// Only http and https addresses are fetched (redirections too); the server's certificate is
// checked, and a certificate that fails is reported to the receiver and fails the request. An
// answer with an HTTP error status (400 and up) fails, its bytes kept.
//
// Threads: every method on the owner's thread, the thread the executor runs its calls on.
class CHttpRequest {
public:
    // Runs the call later on the owner's thread; any thread may hand it calls.
    using Executor = std::function<void(std::function<void()>)>;

    // The user agent every request names.
    static constexpr const char* kUserAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

    // The largest answer held: the services answer a few hundred bytes, and a larger answer
    // fails the request and is dropped rather than held in memory.
    static constexpr size_t kMaxResponseBytes = 1 << 20;

    explicit CHttpRequest(Executor executor);
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Releases the running request, forgets the last response and starts a GET of the absolute
    // URL for the receiver, which hears OnRequestStart before this returns. 0 when the request
    // runs; negative when it could not start (no further call to the receiver).
    int Send(CHttpConnStatus* receiver, const std::string& url);
    // Cancels the running request, if any; its receiver hears nothing more of it. 0.
    int ReleaseBinding();

    // The response bytes followed by a NUL; null before any byte arrived.
    const char* GetResponse() const;
    size_t GetResponseLength() const;

private:
    struct Binding;

    // On the owner's thread, once the transfer ended.
    void Complete(const std::shared_ptr<Binding>& binding);

    Executor m_executor;
    std::shared_ptr<Binding> m_binding;
    std::thread m_worker;
    std::string m_response;
};
