#include "distribution/online/HttpRequest.h"

#include "core/foundation/SystemFunctions.h"
#include "distribution/online/HttpConnStatus.h"

#include <curl/curl.h>

#include <mutex>
#include <system_error>
#include <utility>

namespace {

constexpr long kMaxRedirections = 10;
constexpr int kPollMs = 1000;
constexpr long kFirstErrorStatus = 400;

// libcurl's process-wide set-up, once, before the first handle.
bool InitCurl() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct EasyHandle {
    explicit EasyHandle(CURLM* multi) : multi(multi), easy(curl_easy_init()) {}
    ~EasyHandle() {
        if (easy != nullptr) {
            if (added) {
                curl_multi_remove_handle(multi, easy);
            }
            curl_easy_cleanup(easy);
        }
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    CURLM* multi;
    CURL* easy;
    bool added = false;
};

}  // namespace

struct CHttpRequest::Binding {
    // The owner's thread only: null once the binding is released.
    CHttpConnStatus* receiver = nullptr;
    CHttpRequest* request = nullptr;

    // Set before the worker starts, read only after.
    Executor executor;
    std::string url;

    std::mutex mutex;
    CURLM* multi = nullptr;  // guarded by mutex; null once the worker is done with it
    bool cancelled = false;  // guarded by mutex

    // The worker's until it hands the completion to the owner's thread.
    std::string body;
    bool success = false;
    bool dataStarted = false;
    bool tooLarge = false;

    bool IsCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    // Hands a call to the receiver to the owner's thread; dropped there once released.
    static void Notify(const std::shared_ptr<Binding>& self,
                       std::function<void(CHttpConnStatus&)> call) {
        self->executor([self, call = std::move(call)] {
            if (self->receiver != nullptr) {
                call(*self->receiver);
            }
        });
    }

    static size_t OnData(char* data, size_t size, size_t count, void* context);
    static void Run(std::shared_ptr<Binding> binding);
};

size_t CHttpRequest::Binding::OnData(char* data, size_t size, size_t count, void* context) {
    auto& self = *static_cast<std::shared_ptr<Binding>*>(context);
    const size_t bytes = size * count;
    if (self->IsCancelled()) {
        return 0;  // ends the transfer
    }
    if (!self->dataStarted) {
        self->dataStarted = true;
        Notify(self, [](CHttpConnStatus& receiver) {
            receiver.OnStatus(CHttpConnStatus::kStatusBeginningData);
        });
    }
    if (bytes > kMaxResponseBytes - self->body.size()) {
        self->tooLarge = true;
        return 0;  // ends the transfer
    }
    self->body.append(data, bytes);
    const auto received = static_cast<uint32_t>(self->body.size());
    Notify(self, [received](CHttpConnStatus& receiver) {
        receiver.OnStatus(CHttpConnStatus::kStatusDownloadingData);
        receiver.OnProgress(received, 0);
    });
    return bytes;
}

void CHttpRequest::Binding::Run(std::shared_ptr<Binding> binding) {
    CURLM* multi = binding->multi;  // not changed before this thread lets it go
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    {
        EasyHandle handle(multi);
        CURL* easy = handle.easy;
        if (easy != nullptr) {
            curl_easy_setopt(easy, CURLOPT_URL, binding->url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirections);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Binding::OnData);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &binding);
            handle.added = curl_multi_add_handle(multi, easy) == CURLM_OK;
        }
        if (handle.added) {
            Notify(binding, [](CHttpConnStatus& receiver) {
                receiver.OnStatus(CHttpConnStatus::kStatusSendingRequest);
            });
            int running = 1;
            while (!binding->IsCancelled() && running != 0) {
                if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0 ||
                    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                    break;
                }
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                }
            }
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        }
    }
    {
        std::lock_guard lock(binding->mutex);
        curl_multi_cleanup(multi);
        binding->multi = nullptr;
        if (binding->cancelled) {
            return;
        }
    }
    binding->success = result == CURLE_OK && status < kFirstErrorStatus;
    if (binding->tooLarge) {
        DebugPrint("HTTP request failed: the answer is larger than %zu bytes\r\n",
                   kMaxResponseBytes);
        binding->body.clear();
    } else if (result != CURLE_OK) {
        DebugPrint("HTTP request failed: %s\r\n", curl_easy_strerror(result));
    } else if (!binding->success) {
        DebugPrint("HTTP request failed with status %ld\r\n", status);
    }
    if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE) {
        Notify(binding, [](CHttpConnStatus& receiver) {
            receiver.OnSecurityProblem(CHttpConnStatus::kProblemInvalidCertificate);
        });
    }
    Executor executor = binding->executor;
    executor([binding = std::move(binding)] {
        if (CHttpRequest* request = binding->request) {
            request->Complete(binding);
        }
    });
}

CHttpRequest::CHttpRequest(Executor executor) : m_executor(std::move(executor)) {}

CHttpRequest::~CHttpRequest() {
    ReleaseBinding();
}

int CHttpRequest::Send(CHttpConnStatus* receiver, const std::string& url) {
    ReleaseBinding();
    m_response.clear();
    if (receiver != nullptr) {
        receiver->OnRequestStart();
    }
    if (!InitCurl()) {
        DebugPrint("HTTP requests cannot be made: libcurl did not start\r\n");
        return -1;
    }
    auto binding = std::make_shared<Binding>();
    binding->receiver = receiver;
    binding->request = this;
    binding->executor = m_executor;
    binding->url = url;
    binding->multi = curl_multi_init();
    if (binding->multi == nullptr) {
        return -1;
    }
    try {
        m_worker = std::thread(&Binding::Run, binding);
    } catch (const std::system_error& error) {
        DebugPrint("HTTP request not started: %s\r\n", error.what());
        curl_multi_cleanup(binding->multi);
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
            if (m_binding->multi != nullptr) {
                curl_multi_wakeup(m_binding->multi);
            }
        }
        m_binding->receiver = nullptr;
        m_binding->request = nullptr;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_binding.reset();
    return 0;
}

void CHttpRequest::Complete(const std::shared_ptr<Binding>& binding) {
    if (binding != m_binding) {
        return;
    }
    m_response = std::move(binding->body);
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
