#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class CHttpConnStatus;
class CHttpForm;

// One HTTP request at a time, run on the process's HTTP session (HttpSession). Send returns at
// once; the receiver hears of the request through the owner's executor, so every call reaches it
// on the owner's thread, and the whole response is in the request before OnRequestDone. A
// request that is released (a new Send, ReleaseBinding, the destructor) is cancelled at once,
// whatever the network does: its receiver hears nothing more of it and its bytes never reach a
// later response.
//
// With a form, a request is a GET to "URL?form" unless the post flag is set or that address
// would pass 2083 characters; then it is a POST with the form as its body, its content type
// (form or JSON) and the caller's one extra header line. Redirections are followed by the
// request itself, at most 10, and a POST goes on as a GET without its body.
//
// Only http and https addresses are fetched (redirections too). Success is a completed answer
// with a 2xx status; any other answer fails, its bytes kept. A certificate that fails
// verification, or a redirection from https to plain http, is reported through
// OnSecurityProblem and fails the request before a byte of it reaches that peer.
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
    // From this length of "URL?form" on (the form's NUL counted), a form goes as a POST body.
    static constexpr size_t kLongestGet = 2084;
    static constexpr int kMaxRedirections = 10;

    explicit CHttpRequest(Executor executor);
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Releases the running request, forgets the last response and starts a request to the
    // absolute URL for the receiver, which hears OnRequestStart before this returns. The form
    // may be null; post non-zero asks for a POST; the extra header is one header line or empty
    // (a line holding CR or LF is refused). 0 when the request runs; negative when it could not
    // start (no further call to the receiver).
    int Send(CHttpConnStatus* receiver, const std::string& url, const CHttpForm* form, int post,
             const std::string& extraHeader);
    // A GET of the URL as given.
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
    std::string m_response;
};
