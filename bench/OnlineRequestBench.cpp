// HTTPS POSTs to the online-service stand-in through CHttpRequest (the process's session, its
// connections and TLS sessions reused), beside the same requests through one bare libcurl easy
// handle reused in a loop; how long cancelling a held request keeps the caller; reading the
// largest answer kept into the answer store beside splitting it into lines; and a login round
// trip through the account connection beside the bare form POST of the same login.
#include "distribution/online/DorvikConnStatus.h"
#include "distribution/online/DorvikConnection.h"
#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/HttpRequest.h"
#include "distribution/online/IniStore.h"
#include "tests/support/online/OnlineLoginScripts.h"
#include "tests/support/online/OnlineServiceStandIn.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Endpoint = OnlineServiceStandIn::Endpoint;

// The stand-in of every case; its authority is what the session trusts (read at the first
// request, as the console reads it).
OnlineServiceStandIn& StandIn() {
    static OnlineServiceStandIn* standIn = [] {
        auto* made = new OnlineServiceStandIn();
        ::setenv("TRAMOX_CA_FILE", made->AuthorityFile().c_str(), 1);
        made->SetScript("/api/tramoxview", {200, "{}"});
        made->SetScript("/held", OnlineServiceStandIn::Script::Held(200, "late"));
        made->SetScript(OnlineLoginScripts::kLoginPath,
                        OnlineLoginScripts::LoginScript(OnlineLoginScripts::Login::kAccept));
        return made;
    }();
    return *standIn;
}

// The owner's thread: the benchmark's own, waiting for calls handed to it.
class WaitingExecutor {
public:
    CHttpRequest::Executor Executor() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_changed.notify_one();
        };
    }
    void RunUntil(const bool& done) {
        while (!done) {
            std::function<void()> call;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_calls.empty(); });
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

class DoneReceiver : public CHttpConnStatus {
public:
    void OnStatus(uint32_t) override {}
    void OnProgress(uint32_t, uint32_t) override {}
    void OnRequestDone(bool ok) override {
        done = true;
        success = ok;
    }
    void OnRequestStart() override { done = false; }
    void OnSecurityProblem(uint32_t) override {}
    bool done = false;
    bool success = false;
};

CHttpForm FormOf(size_t bytes) {
    CHttpForm form;
    form.AddField("uploadData", std::string(bytes - 11, 'a'));  // "uploadData=" and the value
    return form;
}

// Posts the form to the address through one request, on an open connection, as many times as
// the state asks; the connections the stand-in accepted meanwhile are counted.
void PostFormThroughRequest(benchmark::State& state, const std::string& url,
                            const CHttpForm& form) {
    WaitingExecutor executor;
    CHttpRequest request(executor.Executor());
    DoneReceiver receiver;
    // One request first, as for the peer: both measure requests on an open connection.
    request.Send(&receiver, url, &form, 1, "");
    executor.RunUntil(receiver.done);
    const size_t connections = StandIn().ConnectionCount();
    for (auto _ : state) {
        request.Send(&receiver, url, &form, 1, "");
        executor.RunUntil(receiver.done);
        if (!receiver.success) {
            state.SkipWithError("request failed");
            return;
        }
    }
    state.counters["connections"] = static_cast<double>(StandIn().ConnectionCount() - connections);
}

void PostThroughRequest(benchmark::State& state, size_t bytes) {
    PostFormThroughRequest(state, StandIn().Url(Endpoint::Https, "/api/tramoxview"), FormOf(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void PostThroughBareCurl(benchmark::State& state, size_t bytes) {
    const std::string url = StandIn().Url(Endpoint::Https, "/api/tramoxview");
    const std::string body = FormOf(bytes).Encode();
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, StandIn().AuthorityFile().c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, CHttpRequest::kUserAgent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_perform(easy);
    const size_t connections = StandIn().ConnectionCount();
    for (auto _ : state) {
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["connections"] = static_cast<double>(StandIn().ConnectionCount() - connections);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

constexpr size_t kFormBytes = 2 * 1024;
constexpr size_t kBodyBytes = 4 * 1024 * 1024;

void BM_Post2KiBForm_Request(benchmark::State& state) {
    PostThroughRequest(state, kFormBytes);
}
void BM_Post2KiBForm_BareCurl(benchmark::State& state) {
    PostThroughBareCurl(state, kFormBytes);
}
void BM_Post4MiBBody_Request(benchmark::State& state) {
    PostThroughRequest(state, kBodyBytes);
}
void BM_Post4MiBBody_BareCurl(benchmark::State& state) {
    PostThroughBareCurl(state, kBodyBytes);
}
BENCHMARK(BM_Post2KiBForm_Request)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post2KiBForm_BareCurl)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post4MiBBody_Request)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Post4MiBBody_BareCurl)->Iterations(20)->Unit(benchmark::kMillisecond);

// Cancelling a request whose answer the stand-in holds: the time ReleaseBinding keeps the
// caller. The longest of the runs is the figure that counts.
void BM_CancelHeldRequest(benchmark::State& state) {
    const std::string url = StandIn().Url(Endpoint::Https, "/held");
    WaitingExecutor executor;
    CHttpRequest request(executor.Executor());
    DoneReceiver receiver;
    double longestMs = 0;
    for (auto _ : state) {
        const size_t before = StandIn().RequestCount();
        request.Send(&receiver, url);
        while (StandIn().RequestCount() == before) {
            std::this_thread::yield();
        }
        const auto start = std::chrono::steady_clock::now();
        request.ReleaseBinding();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1000);
        longestMs = std::max(longestMs, took.count());
    }
    state.counters["longest_ms"] = longestMs;
}
BENCHMARK(BM_CancelHeldRequest)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An answer of the largest size the client keeps, as the service writes its answers: sections
// of ten "key=value" lines, CR LF each.
std::string LargestAnswer() {
    std::string text;
    for (int section = 0; text.size() < CHttpRequest::kMaxResponseBytes - 512; ++section) {
        text += "[Upload" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 10; ++key) {
            text += "Value" + std::to_string(key) + "=" + std::to_string(section * 7919 + key) +
                    " of the upload\r\n";
        }
    }
    return text;
}

void BM_ParseLargestAnswer_IniStore(benchmark::State& state) {
    const std::string text = LargestAnswer();
    size_t entries = 0;
    for (auto _ : state) {
        CIniStore store;
        store.Parse(text.c_str());
        entries = store.GetCount();
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(entries);
}

// The peer: the same bytes split into lines with std::string_view::find, nothing kept.
void BM_ParseLargestAnswer_LineSplit(benchmark::State& state) {
    const std::string text = LargestAnswer();
    for (auto _ : state) {
        const std::string_view view(text.c_str());
        size_t lines = 0;
        size_t bytes = 0;
        for (size_t start = 0, end; (end = view.find('\n', start)) != std::string_view::npos;
             start = end + 1) {
            ++lines;
            bytes += end - start;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargestAnswer_IniStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargestAnswer_LineSplit)->Unit(benchmark::kMillisecond);

class LoginOwner : public CDorvikConnStatus {
public:
    void OnStatus(uint32_t) override {}
    void OnProgress(uint32_t, uint32_t) override {}
    void OnRequestDone(bool) override { done = true; }
    void OnRequestStart() override { done = false; }
    bool done = false;
};

// A login through the account connection: the form, the post, the answer read, the outcome.
void BM_LoginRoundTrip_Connection(benchmark::State& state) {
    COnlineServiceSettings settings;
    settings.serverName = StandIn().Url(Endpoint::Https, "");
    WaitingExecutor executor;
    LoginOwner owner;
    CDorvikConnection connection(&owner, executor.Executor(), settings);
    connection.Login("club-admin", "s3cret-Pa55");
    executor.RunUntil(owner.done);
    for (auto _ : state) {
        connection.Login("club-admin", "s3cret-Pa55");
        executor.RunUntil(owner.done);
        if (connection.GetLoginOutcome() != LoginOutcome::kLoggedIn) {
            state.SkipWithError("login failed");
            return;
        }
    }
}

// The peer: the same form posted to the same page through a bare request.
void BM_LoginRoundTrip_BareRequest(benchmark::State& state) {
    CHttpForm form;
    form.AddField("loginName", "club-admin");
    form.AddField("loginPass", "s3cret-Pa55");
    PostFormThroughRequest(state, StandIn().Url(Endpoint::Https, "/upload/login.jsp?acp=65001"),
                           form);
}
BENCHMARK(BM_LoginRoundTrip_Connection)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoginRoundTrip_BareRequest)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
