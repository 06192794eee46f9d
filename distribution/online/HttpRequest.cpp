#include "distribution/online/HttpRequest.h"

#include "core/foundation/SystemFunctions.h"
#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/HttpSession.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// A dead link (a phone's hotspot that lost its signal) ends the request instead of holding it.
constexpr long kConnectTimeoutMs = 30000;
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;

constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kJsonType = "Content-Type: application/json";

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The address as logs name it: without its query, which may carry the form's values.
std::string LoggedAddress(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

// The security problem a failed transfer stands for; 0 for none. Once the chain held, libcurl
// checks the host name itself and says so only in its error text.
uint32_t SecurityProblem(CURLcode result, long verifyResult, const char* errorText) {
    switch (result) {
        case CURLE_PEER_FAILED_VERIFICATION:
            switch (verifyResult) {
                case X509_V_ERR_CERT_HAS_EXPIRED:
                case X509_V_ERR_CERT_NOT_YET_VALID:
                    return CHttpConnStatus::kProblemCertificateDate;
                case X509_V_ERR_HOSTNAME_MISMATCH:
                case X509_V_ERR_IP_ADDRESS_MISMATCH:
                    return CHttpConnStatus::kProblemCertificateName;
                default:
                    return std::strstr(errorText, "target host name") != nullptr
                               ? CHttpConnStatus::kProblemCertificateName
                               : CHttpConnStatus::kProblemInvalidCertificate;
            }
        case CURLE_SSL_CLIENTCERT:
            return CHttpConnStatus::kProblemClientCertificateNeeded;
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return CHttpConnStatus::kProblemInvalidCertificate;
        default:
            return 0;
    }
}

}  // namespace

struct CHttpRequest::Binding : std::enable_shared_from_this<Binding> {
    // The owner's thread only: null once the binding is released.
    CHttpConnStatus* receiver = nullptr;
    CHttpRequest* request = nullptr;

    // Set before the binding goes to the session, read only after.
    Executor executor;
    std::string url;  // the session's thread changes it on a redirection
    bool post = false;
    bool hasBody = false;  // the session's thread clears it on a redirection
    std::string body;
    std::string contentType;
    std::string extraHeader;

    std::mutex mutex;
    bool cancelled = false;  // guarded by mutex

    // The session's thread only, until the completion is handed to the owner's thread.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    int redirections = 0;
    std::string response;
    bool dataStarted = false;
    bool tooLarge = false;
    bool success = false;

    ~Binding() { CloseTransfer(); }

    // Hands a call to the receiver to the owner's thread. Nothing is handed over once the
    // binding is cancelled, and a call already handed over is dropped there once released.
    void Notify(std::function<void(CHttpConnStatus&)> call) {
        std::lock_guard lock(mutex);
        if (cancelled) {
            return;
        }
        executor([self = shared_from_this(), call = std::move(call)] {
            if (self->receiver != nullptr) {
                call(*self->receiver);
            }
        });
    }

    bool IsCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    void CloseTransfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        curl_slist_free_all(headers);
        headers = nullptr;
    }

    // The session's thread: one transfer of the request, the first or after a redirection.
    void StartTransfer();
    void OnTransferDone(CURLcode result);
    // The session's thread: the end, handed to the owner's thread.
    void Finish(bool succeeded);
    // The session's thread: logs the security problem and tells the receiver.
    void Refuse(uint32_t problem) {
        DebugPrint("HTTP request to %s refused: %s %u\r\n", LoggedAddress(url).c_str(),
                   CHttpConnStatus::SecurityProblemName(problem), problem);
        Notify([problem](CHttpConnStatus& receiver) { receiver.OnSecurityProblem(problem); });
    }
    // The session's thread: stops a cancelled binding's transfer.
    void Abort();

    static size_t OnData(char* data, size_t size, size_t count, void* context);
};

size_t CHttpRequest::Binding::OnData(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<Binding*>(context);
    const size_t bytes = size * count;
    if (self->IsCancelled()) {
        return 0;  // ends the transfer
    }
    if (!self->dataStarted) {
        self->dataStarted = true;
        self->Notify([](CHttpConnStatus& receiver) {
            receiver.OnStatus(CHttpConnStatus::kStatusBeginningData);
        });
    }
    if (bytes > kMaxResponseBytes - self->response.size()) {
        self->tooLarge = true;
        return 0;  // ends the transfer
    }
    self->response.append(data, bytes);
    curl_off_t expected = -1;
    curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    const auto received = static_cast<uint32_t>(self->response.size());
    const auto maximum = static_cast<uint32_t>(expected > 0 ? expected : 0);
    self->Notify([received, maximum](CHttpConnStatus& receiver) {
        receiver.OnStatus(CHttpConnStatus::kStatusDownloadingData);
        receiver.OnProgress(received, maximum);
    });
    return bytes;
}

void CHttpRequest::Binding::StartTransfer() {
    if (IsCancelled()) {
        return;
    }
    easy = curl_easy_init();
    if (easy == nullptr) {
        DebugPrint("HTTP request to %s failed: libcurl gave no handle\r\n",
                   LoggedAddress(url).c_str());
        Finish(false);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Binding::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    if (post) {
        // libcurl would otherwise ask for "100-continue" before a large body.
        headers = curl_slist_append(headers, "Expect:");
        if (hasBody) {
            headers = curl_slist_append(headers, contentType.c_str());
            if (!extraHeader.empty()) {
                headers = curl_slist_append(headers, extraHeader.c_str());
            }
        } else {
            // No body: no content type either (libcurl would name the form type).
            headers = curl_slist_append(headers, "Content-Type:");
        }
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hasBody ? body.size() : 0));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    Notify([](CHttpConnStatus& receiver) {
        receiver.OnStatus(CHttpConnStatus::kStatusSendingRequest);
    });
    if (!HttpSession::Get().Add(
            easy, [self = shared_from_this()](CURLcode result) { self->OnTransferDone(result); })) {
        DebugPrint("HTTP request to %s failed: libcurl refused it\r\n", LoggedAddress(url).c_str());
        Finish(false);
    }
}

void CHttpRequest::Binding::OnTransferDone(CURLcode result) {
    long status = 0;
    long verifyResult = X509_V_OK;
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::string next = location != nullptr ? location : "";
    CloseTransfer();
    if (IsCancelled()) {
        return;
    }
    const std::string address = LoggedAddress(url);
    if (tooLarge) {
        DebugPrint("HTTP request to %s failed: the answer is larger than %zu bytes\r\n",
                   address.c_str(), kMaxResponseBytes);
        response.clear();
        Finish(false);
        return;
    }
    if (result != CURLE_OK) {
        const uint32_t problem = SecurityProblem(result, verifyResult, errorText);
        if (problem != 0) {
            Refuse(problem);
        } else {
            DebugPrint("HTTP request to %s failed: %s\r\n", address.c_str(),
                       curl_easy_strerror(result));
        }
        Finish(false);
        return;
    }
    if (status >= 300 && status < 400 && !next.empty()) {
        if (redirections >= kMaxRedirections) {
            DebugPrint("HTTP request to %s failed: more than %d redirections\r\n", address.c_str(),
                       kMaxRedirections);
            Finish(false);
            return;
        }
        if (StartsWithNoCase(url, "https:") && StartsWithNoCase(next, "http:")) {
            Refuse(CHttpConnStatus::kProblemHttpsToHttpRedirect);
            Finish(false);
            return;
        }
        if (!StartsWithNoCase(next, "http:") && !StartsWithNoCase(next, "https:")) {
            DebugPrint("HTTP request to %s failed: redirected to another protocol\r\n",
                       address.c_str());
            Finish(false);
            return;
        }
        // A redirected POST goes on as a GET without its body, whatever the status.
        ++redirections;
        url = next;
        post = false;
        hasBody = false;
        response.clear();
        dataStarted = false;
        StartTransfer();
        return;
    }
    const bool succeeded = status >= 200 && status < 300;
    if (!succeeded) {
        DebugPrint("HTTP request to %s failed with status %ld\r\n", address.c_str(), status);
    }
    Finish(succeeded);
}

void CHttpRequest::Binding::Finish(bool succeeded) {
    CloseTransfer();
    success = succeeded;
    std::lock_guard lock(mutex);
    if (cancelled) {
        return;
    }
    executor([self = shared_from_this()] {
        if (CHttpRequest* owner = self->request) {
            owner->Complete(self);
        }
    });
}

void CHttpRequest::Binding::Abort() {
    if (easy != nullptr) {
        HttpSession::Get().Remove(easy);
    }
    CloseTransfer();
}

CHttpRequest::CHttpRequest(Executor executor) : m_executor(std::move(executor)) {}

CHttpRequest::~CHttpRequest() {
    ReleaseBinding();
}

int CHttpRequest::Send(CHttpConnStatus* receiver, const std::string& url) {
    return Send(receiver, url, nullptr, 0, std::string());
}

int CHttpRequest::Send(CHttpConnStatus* receiver, const std::string& url, const CHttpForm* form,
                       int post, const std::string& extraHeader) {
    ReleaseBinding();
    m_response.clear();
    if (receiver != nullptr) {
        receiver->OnRequestStart();
    }
    if (extraHeader.find_first_of("\r\n") != std::string::npos) {
        DebugPrint("HTTP request to %s not started: the extra header is not one line\r\n",
                   LoggedAddress(url).c_str());
        return -1;
    }
    auto binding = std::make_shared<Binding>();
    binding->receiver = receiver;
    binding->request = this;
    binding->executor = m_executor;
    binding->url = url;
    binding->post = post != 0;
    if (form != nullptr) {
        std::string encoded = form->Encode();
        if (post != 0 || url.size() + encoded.size() + 1 >= kLongestGet) {
            binding->post = true;
            binding->hasBody = true;
            binding->body = std::move(encoded);
            binding->contentType = form->IsJson != 0 ? kJsonType : kFormType;
            binding->extraHeader = extraHeader;
        } else {
            binding->url += "?" + encoded;
        }
    }
    if (!HttpSession::Get().Post([binding] { binding->StartTransfer(); })) {
        DebugPrint("HTTP request to %s not started: libcurl did not start\r\n",
                   LoggedAddress(url).c_str());
        return -1;
    }
    m_binding = std::move(binding);
    return 0;
}

int CHttpRequest::ReleaseBinding() {
    if (m_binding) {
        {
            std::lock_guard lock(m_binding->mutex);
            m_binding->cancelled = true;
        }
        m_binding->receiver = nullptr;
        m_binding->request = nullptr;
        // Nothing of it reaches the receiver any more; the transfer itself may stop at the
        // session's next turn, so the caller never waits for the session.
        HttpSession::Get().Defer([binding = std::move(m_binding)] { binding->Abort(); });
        m_binding.reset();
    }
    return 0;
}

void CHttpRequest::Complete(const std::shared_ptr<Binding>& binding) {
    if (binding != m_binding) {
        return;
    }
    m_response = std::move(binding->response);
    CHttpConnStatus* receiver = binding->receiver;
    const bool success = binding->success;
    // Released first, so that the receiver may send the next request from its call.
    ReleaseBinding();
    if (receiver != nullptr) {
        receiver->OnStatus(success ? CHttpConnStatus::kStatusFinished
                                   : CHttpConnStatus::kStatusFailed);
        receiver->OnRequestDone(success);
    }
}

const char* CHttpRequest::GetResponse() const {
    return m_response.empty() ? nullptr : m_response.c_str();
}

size_t CHttpRequest::GetResponseLength() const {
    return m_response.size();
}
