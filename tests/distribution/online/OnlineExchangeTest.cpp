// Requests against the online-service stand-in: what reaches the wire and what the receiver
// hears, over HTTP and HTTPS.
#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/HttpRequest.h"
#include "distribution/online/HttpSession.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/online/OnlineServiceStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Endpoint = OnlineServiceStandIn::Endpoint;
using Script = OnlineServiceStandIn::Script;
using Calls = std::vector<std::string>;

// Every call the receiver hears, in order; a run of download notifications counts once.
class Receiver : public CHttpConnStatus {
public:
    // How many download notifications come depends on how the answer arrives in pieces, so
    // counting each would make exact comparisons unsteady. Only a repeat directly after itself is
    // dropped: a download after a redirection follows other calls and is recorded again.
    void OnStatus(uint32_t code) override {
        const std::string call = "status " + std::to_string(code);
        if (code != kStatusDownloadingData || calls.empty() || calls.back() != call) {
            calls.push_back(call);
        }
    }
    // Kept out of the list of calls, as the number of reports is not fixed. Only the last pair
    // remains, which the tests compare with the size of the answer.
    void OnProgress(uint32_t progress, uint32_t maximum) override {
        lastProgress = progress;
        lastMaximum = maximum;
    }
    void OnRequestDone(bool success) override {
        calls.push_back(success ? "done ok" : "done failed");
        // Set for success and failure alike, since it only tells RunUntilDone to stop waiting; the
        // text in the list says which it was.
        done = true;
    }
    void OnRequestStart() override { calls.push_back("start"); }
    void OnSecurityProblem(uint32_t problem) override {
        calls.push_back("security " + std::to_string(problem));
    }

    Calls calls;
    uint32_t lastProgress = 0;
    uint32_t lastMaximum = 0;
    bool done = false;
};

const Calls kAnswered = {"start", "status 11", "status 4", "status 5", "status 100", "done ok"};
// An answer without a body skips statuses 4 and 5.
const Calls kEmptyAnswer = {"start", "status 11", "status 100", "done ok"};
// The same as a good answer up to status 5: the body of an error answer is received too, and only
// the ending differs.
const Calls kRefused = {"start", "status 11", "status 4", "status 5", "status 101", "done failed"};
const Calls kNoAnswer = {"start", "status 11", "status 101", "done failed"};

class OnlineExchangeTest : public ::testing::Test {
protected:
    OnlineExchangeTest() { HttpSession::SetTrustedAuthorities(m_standIn.AuthorityFile()); }
    ~OnlineExchangeTest() override { HttpSession::SetTrustedAuthorities(std::string()); }

    // Runs the queued work on each poll and then looks at the flag. The receiver's calls after
    // "start" come out of that queue, so waiting without RunAll would never end well. The result
    // has to be checked by the caller.
    bool RunUntilDone(Receiver& receiver) {
        return WaitUntil([&] {
            m_executor.RunAll();
            return receiver.done;
        });
    }

    // A POST of the form to the endpoint's path, run to its end.
    void Post(CHttpRequest& request, Receiver& receiver, Endpoint endpoint, const std::string& path,
              const CHttpForm* form, const std::string& header = {}) {
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // checks after a call to Post still run. The 1 is the post flag, which keeps even a short
        // form out of the address.
        ASSERT_EQ(request.Send(&receiver, m_standIn.Url(endpoint, path), form, 1, header), 0);
        ASSERT_EQ(receiver.calls, Calls{"start"});  // before Send returned
        ASSERT_TRUE(RunUntilDone(receiver));
    }

    // A missing response and an empty one both give an empty string here; a test that must tell
    // them apart asks GetResponse itself. The length is passed along so that a zero byte would not
    // cut the text.
    static std::string Response(const CHttpRequest& request) {
        return request.GetResponse() != nullptr
                   ? std::string(request.GetResponse(), request.GetResponseLength())
                   : std::string();
    }

    QueueExecutor m_executor;
    OnlineServiceStandIn m_standIn;
};

// The headers of a POST with a body, names in the order sent: nothing more, no
// "Expect: 100-continue", and the caller's line as given.
TEST_F(OnlineExchangeTest, FormAndJsonPostsCarryTheirHeadersAndBodyByteForByte) {
    m_standIn.SetScript("/upload/login.jsp", {200, "[General]\nLoggedIn=1\n"});
    m_standIn.SetScript("/api/tramoxview", {200, "{}"});
    CHttpForm form;
    form.AddField("loginName", "Ann Lee");
    form.AddField("loginPass", "p&w=\xC3\xA9");
    CHttpForm json;
    // In this mode the value of a field with an empty name becomes the whole body, with no name,
    // equals sign or percent encoding, as the second exchange below expects.
    json.IsJson = 1;
    json.AddField("", R"({"metadata":{"user":"a b"}})");

    struct Exchange {
        const char* path;
        const CHttpForm* form;
        const char* header;
        const char* contentType;
        const char* body;
    };
    // In the form body a space becomes %20 and not a plus sign, "&" becomes %26, "=" becomes %3D,
    // and the two UTF-8 bytes C3 A9 become %C3%A9.
    const Exchange exchanges[] = {
        {"/upload/login.jsp", &form, "", "application/x-www-form-urlencoded",
         "loginName=Ann%20Lee&loginPass=p%26w%3D%C3%A9"},
        {"/api/tramoxview", &json, "Apikey:Rb7nQe2TwHs9KdVa4MfYc6LpZg8JuNx3", "application/json",
         R"({"metadata":{"user":"a b"}})"},
    };
    for (const Exchange& exchange : exchanges) {
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        const size_t before = m_standIn.RequestCount();
        // The address has a query of its own, which must arrive unchanged and apart from the form
        // in the body.
        Post(request, receiver, Endpoint::Https, std::string(exchange.path) + "?acp=65001",
             exchange.form, exchange.header);
        EXPECT_EQ(receiver.calls, kAnswered) << exchange.path;

        const auto requests = m_standIn.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& sent = requests.back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, exchange.path);
        EXPECT_EQ(sent.query, "acp=65001");
        EXPECT_EQ(sent.body, exchange.body);
        EXPECT_EQ(sent.Header("User-Agent"), CHttpRequest::kUserAgent);
        EXPECT_EQ(sent.Header("Content-Type"), exchange.contentType);
        EXPECT_EQ(sent.Header("Content-Length"), std::to_string(std::string(exchange.body).size()));
        std::vector<std::string> names;
        for (const auto& [name, value] : sent.headers) {
            names.push_back(name);
        }
        std::vector<std::string> expected = {"Host", "User-Agent", "Accept", "Content-Type",
                                             "Content-Length"};
        if (*exchange.header != '\0') {
            expected.insert(expected.begin() + 4, "Apikey");
            EXPECT_EQ(sent.Header("Apikey"), "Rb7nQe2TwHs9KdVa4MfYc6LpZg8JuNx3");
        }
        // Both lists are sorted, so the comparison covers which headers are sent and how often,
        // not their order. A header added by the HTTP library would make it fail.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << exchange.path;
    }
}

// The form goes in the address while "URL?form" stays within 2083 characters, else in a POST
// body; the post flag always makes a POST, and a POST without a form has no body, no content
// type and no extra header.
TEST_F(OnlineExchangeTest, FormsGoInTheAddressUpTo2083Characters) {
    const std::string base = m_standIn.Url(Endpoint::Http, "/");
    const std::string path = "/" + std::string(2000 - base.size(), 'p');
    m_standIn.SetScript(path, {200, "ok"});
    const std::string url = m_standIn.Url(Endpoint::Http, path);
    ASSERT_EQ(url.size(), 2000u);

    // "f=" and 80 or 81 bytes kept as they are: 82 or 83 characters.
    CHttpForm form82;
    form82.AddField("f", std::string(80, 'a'));
    CHttpForm form83;
    form83.AddField("f", std::string(81, 'a'));
    CHttpForm shortForm;
    shortForm.AddField("x", "1 2");

    struct Case {
        const char* what;
        const CHttpForm* form;
        int post;
        const char* method;
        std::string query;
        std::string body;
    };
    // The question mark counts towards the limit: 2000 + 1 + 82 = 2083 still goes in the address,
    // while 2000 + 1 + 83 = 2084 turns the request into a POST although the post flag is 0.
    const Case cases[] = {
        {"2000 + 82", &form82, 0, "GET", form82.Encode(), ""},
        {"2000 + 83", &form83, 0, "POST", "", form83.Encode()},
        {"post flag", &shortForm, 1, "POST", "", "x=1%202"},
        {"no form, post flag", nullptr, 1, "POST", "", ""},
        {"no form", nullptr, 0, "GET", "", ""},
    };
    for (const Case& test : cases) {
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        // The extra header is given in every case, so that the checks below can show where it is
        // left out.
        ASSERT_EQ(request.Send(&receiver, url, test.form, test.post, "Apikey:k"), 0);
        ASSERT_TRUE(RunUntilDone(receiver)) << test.what;
        EXPECT_EQ(receiver.calls.back(), "done ok") << test.what;
        const auto sent = m_standIn.Requests().back();
        EXPECT_EQ(sent.method, test.method) << test.what;
        EXPECT_EQ(sent.path, path) << test.what;
        EXPECT_EQ(sent.query, test.query) << test.what;
        EXPECT_EQ(sent.body, test.body) << test.what;
        if (test.form == &form82) {
            // Confirms that the first case really sits on the limit; if the lengths above drifted,
            // it would no longer test the edge.
            EXPECT_EQ((url + "?" + sent.query).size(), 2083u);
        }
        // False for the GET cases and also for the POST without a form, so those must arrive with
        // neither a content type nor the extra header.
        const bool withBody = test.form != nullptr && test.body.size() > 0;
        EXPECT_EQ(sent.HasHeader("Content-Type"), withBody) << test.what;
        EXPECT_EQ(sent.HasHeader("Apikey"), withBody) << test.what;
        EXPECT_FALSE(sent.HasHeader("Expect")) << test.what;
    }
}

// What the receiver hears of each kind of answer, and what the response holds.
TEST_F(OnlineExchangeTest, OnlyA2xxAnswerSucceedsAndEveryAnswerIsKept) {
    // One byte over the cap, the smallest answer that must be given up.
    const std::string overCap(CHttpRequest::kMaxResponseBytes + 1, 'x');
    struct Case {
        const char* path;
        Script script;
        Calls calls;
        std::string response;
    };
    // The status alone does not decide: the oversized answer has status 200 and still fails, and
    // nothing of it is kept. An error answer fails too but keeps its body, and a 302 that names no
    // location is treated like any other error answer.
    const Case cases[] = {
        {"/ok", {200, "[General]\nLoggedIn=1\n"}, kAnswered, "[General]\nLoggedIn=1\n"},
        {"/empty", {204, ""}, kEmptyAnswer, ""},
        {"/missing", {404, "not here"}, kRefused, "not here"},
        {"/broken", {500, "trace"}, kRefused, "trace"},
        {"/closed", Script::Closed(), kNoAnswer, ""},
        {"/moved", {302, "no location"}, kRefused, "no location"},
        {"/huge",
         {200, overCap},
         {"start", "status 11", "status 4", "status 5", "status 101", "done failed"},
         ""},
    };
    for (const Case& test : cases) {
        m_standIn.SetScript(test.path, test.script);
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        CHttpForm form;
        form.AddField("UploadID", "29A3F01");
        Post(request, receiver, Endpoint::Http, test.path, &form);
        EXPECT_EQ(receiver.calls, test.calls) << test.path;
        EXPECT_EQ(Response(request), test.response) << test.path;
        // Where no response is expected the progress is left unchecked; this also covers the
        // oversized answer, whose download was broken off.
        if (!test.response.empty()) {
            EXPECT_EQ(receiver.lastProgress, test.response.size()) << test.path;
            EXPECT_EQ(receiver.lastMaximum, test.response.size()) << test.path;
        }
    }
}

// Whatever the redirection status, the next request is a GET without body, content type or
// extra header.
TEST_F(OnlineExchangeTest, ARedirectedPostGoesOnAsAGet) {
    m_standIn.SetScript("/target", {200, "landed"});
    // HTTP has 307 and 308 repeat the original method, but here they too must lead to a GET.
    // Switching to the standard behaviour would send the form a second time and fail this test.
    for (const int status : {301, 302, 303, 307, 308}) {
        const std::string jump = "/jump" + std::to_string(status);
        // The location has no host, so it is resolved against the address just asked; that is why
        // the second request must arrive at the HTTPS endpoint as well.
        m_standIn.SetScript(jump, {status, "moved", {"Location: /target?from=jump"}});
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        CHttpForm form;
        form.AddField("a", "b");
        const size_t before = m_standIn.RequestCount();
        Post(request, receiver, Endpoint::Https, jump, &form, "Apikey:k");
        // The body of the redirecting answer is downloaded too, which gives statuses 11, 4 and 5
        // twice, yet the receiver hears one start and one end. The outer parentheses keep the
        // macro from splitting the list at its commas.
        EXPECT_EQ(receiver.calls, (Calls{"start", "status 11", "status 4", "status 5", "status 11",
                                         "status 4", "status 5", "status 100", "done ok"}))
            << status;
        EXPECT_EQ(Response(request), "landed") << status;

        const auto requests = m_standIn.Requests();
        // Both steps are recorded: the POST at index before, and the GET that followed it at the
        // next index.
        ASSERT_EQ(requests.size(), before + 2) << status;
        EXPECT_EQ(requests[before].method, "POST");
        EXPECT_EQ(requests[before].body, "a=b");
        const auto& second = requests[before + 1];
        EXPECT_EQ(second.method, "GET") << status;
        EXPECT_EQ(second.path, "/target");
        EXPECT_EQ(second.query, "from=jump");
        EXPECT_EQ(second.endpoint, Endpoint::Https);
        EXPECT_EQ(second.body, "");
        EXPECT_FALSE(second.HasHeader("Content-Type")) << status;
        EXPECT_FALSE(second.HasHeader("Content-Length")) << status;
        EXPECT_FALSE(second.HasHeader("Apikey")) << status;
    }
}

TEST_F(OnlineExchangeTest, RedirectionsEndAfterTen) {
    // The path redirects to itself, so only the limit can end the request.
    m_standIn.SetScript("/loop", {302, "", {"Location: /loop"}});
    CHttpRequest request(m_executor.Executor());
    Receiver receiver;
    ASSERT_EQ(request.Send(&receiver, m_standIn.Url(Endpoint::Http, "/loop")), 0);
    ASSERT_TRUE(RunUntilDone(receiver));
    EXPECT_EQ(receiver.calls.back(), "done failed");
    // The first request is not itself a redirection, hence the 1: a limit of ten allows eleven
    // requests.
    EXPECT_EQ(m_standIn.RequestCount(), 1u + CHttpRequest::kMaxRedirections);
}

// From https to plain http is refused before the http address is contacted; the other way is
// followed without a word.
TEST_F(OnlineExchangeTest, AnHttpsAddressNeverGoesOnToPlainHttp) {
    // These locations are complete addresses, because each one has to lead to the other endpoint.
    m_standIn.SetScript("/down", {302, "", {"Location: " + m_standIn.Url(Endpoint::Http, "/t")}});
    m_standIn.SetScript("/up", {302, "", {"Location: " + m_standIn.Url(Endpoint::Https, "/t")}});
    m_standIn.SetScript("/t", {200, "t"});
    CHttpForm form;
    form.AddField("loginPass", "secret");
    {
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        Post(request, receiver, Endpoint::Https, "/down", &form);
        // The redirecting answer has no body, so no download statuses are heard; the problem is
        // reported directly before the failure.
        EXPECT_EQ(receiver.calls,
                  (Calls{"start", "status 11", "security 12040", "status 101", "done failed"}));
        const auto requests = m_standIn.Requests();
        // The single record is the POST to the HTTPS address. Had the redirection been followed, a
        // request for /t would be recorded as well.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].endpoint, Endpoint::Https);
    }
    CHttpRequest request(m_executor.Executor());
    Receiver receiver;
    Post(request, receiver, Endpoint::Http, "/up", &form);
    EXPECT_EQ(receiver.calls.back(), "done ok");
    // The last record is the request for /t, so this shows that the redirection was followed and
    // not merely accepted.
    EXPECT_EQ(m_standIn.Requests().back().endpoint, Endpoint::Https);
}

// A certificate that fails names its problem and fails the request before the request line is
// sent: the peer records nothing.
TEST_F(OnlineExchangeTest, ACertificateThatFailsStopsTheRequestBeforeItsFirstByte) {
    m_standIn.SetScript("/api/tramoxview", {200, "{}"});
    struct Case {
        Endpoint endpoint;
        uint32_t problem;
    };
    // Each endpoint has one fault in its certificate, and each fault must be reported under its
    // own number rather than as one general failure.
    const Case cases[] = {
        {Endpoint::HttpsExpired, CHttpConnStatus::kProblemCertificateDate},
        {Endpoint::HttpsOtherName, CHttpConnStatus::kProblemCertificateName},
        {Endpoint::HttpsUnknownAuthority, CHttpConnStatus::kProblemInvalidCertificate},
    };
    CHttpForm form;
    form.IsJson = 1;
    form.AddField("", "{}");
    for (const Case& test : cases) {
        CHttpRequest request(m_executor.Executor());
        Receiver receiver;
        Post(request, receiver, test.endpoint, "/api/tramoxview", &form, "Apikey:k");
        EXPECT_EQ(receiver.calls,
                  (Calls{"start", "status 11", "security " + std::to_string(test.problem),
                         "status 101", "done failed"}))
            << test.problem;
        // Asks for the pointer itself, since the Response helper would show an empty answer and no
        // answer alike.
        EXPECT_EQ(request.GetResponse(), nullptr);
    }
    // No requests but three connections: the peer was reached each time, so the zero does not come
    // from a connection that was never made.
    EXPECT_EQ(m_standIn.RequestCount(), 0u);
    EXPECT_EQ(m_standIn.ConnectionCount(), 3u);

    // The same form and path at the endpoint with a good certificate succeed, so the failures
    // above come from the certificates and not from the request.
    CHttpRequest request(m_executor.Executor());
    Receiver receiver;
    Post(request, receiver, Endpoint::Https, "/api/tramoxview", &form, "Apikey:k");
    EXPECT_EQ(receiver.calls, kAnswered);
    EXPECT_EQ(m_standIn.RequestCount(), 1u);

    // The system's authorities do not know the test authority.
    HttpSession::SetTrustedAuthorities(std::string());
    // The same endpoint has just been used with success. The changed setting must still take
    // effect, so a connection left over from that success may not carry this request.
    CHttpRequest untrusted(m_executor.Executor());
    Receiver refused;
    Post(untrusted, refused, Endpoint::Https, "/api/tramoxview", &form, "Apikey:k");
    EXPECT_EQ(refused.calls.back(), "done failed");
    EXPECT_EQ(m_standIn.RequestCount(), 1u);
}

// A second Send while an answer is held: the first receiver hears nothing more, and its bytes,
// when they come, never reach the second response.
TEST_F(OnlineExchangeTest, ANewSendCancelsTheHeldRequest) {
    m_standIn.SetScript("/held", Script::Held(200, "first answer"));
    m_standIn.SetScript("/next", {200, "second"});
    CHttpRequest request(m_executor.Executor());
    Receiver first;
    Receiver second;
    ASSERT_EQ(request.Send(&first, m_standIn.Url(Endpoint::Https, "/held")), 0);
    // Waits until the service has recorded the first request. A second Send before that might
    // cancel it while it was still on its way, and no held answer would exist.
    ASSERT_TRUE(WaitUntil([&] {
        m_executor.RunAll();
        return m_standIn.RequestCount() == 1;
    }));
    // What the first receiver has heard up to the cancellation; later comparisons use this copy,
    // as the length of the list at this moment is not what matters.
    const Calls heard = first.calls;
    ASSERT_EQ(request.Send(&second, m_standIn.Url(Endpoint::Https, "/next")), 0);
    // Released only after the second Send, so the first answer becomes free when its receiver must
    // no longer be called.
    m_standIn.Release();
    ASSERT_TRUE(RunUntilDone(second));
    EXPECT_EQ(second.calls, kAnswered);
    EXPECT_EQ(Response(request), "second");
    EXPECT_EQ(first.calls, heard);
    EXPECT_FALSE(first.done);

    // Nothing of the first arrives later either.
    Receiver third;
    // A further full exchange runs the queue again, which gives a late call for the first receiver
    // another chance to show itself.
    m_standIn.SetScript("/third", {200, "3"});
    ASSERT_EQ(request.Send(&third, m_standIn.Url(Endpoint::Https, "/third")), 0);
    ASSERT_TRUE(RunUntilDone(third));
    EXPECT_EQ(first.calls, heard);
    EXPECT_EQ(Response(request), "3");
}

TEST_F(OnlineExchangeTest, ReleasingOrDestroyingEndsTheRequestSilently) {
    m_standIn.SetScript("/held", Script::Held(200, "late"));
    // Declared before the requests and therefore destroyed after them, so both receivers still
    // exist when their requests end.
    Receiver released;
    Receiver destroyed;
    CHttpRequest request(m_executor.Executor());
    {
        // This request ends by its destructor at the close of the block, while the other object
        // lives on and only releases its binding.
        CHttpRequest shortLived(m_executor.Executor());
        ASSERT_EQ(request.Send(&released, m_standIn.Url(Endpoint::Http, "/held")), 0);
        ASSERT_EQ(shortLived.Send(&destroyed, m_standIn.Url(Endpoint::Http, "/held")), 0);
        // Both requests must have reached the service before either is ended. Their order of
        // arrival is not fixed, so only the number is checked.
        ASSERT_TRUE(WaitUntil([&] {
            m_executor.RunAll();
            return m_standIn.RequestCount() == 2;
        }));
        EXPECT_EQ(request.ReleaseBinding(), 0);
    }
    // Copied once both requests have ended and before the answers are released, so any call caused
    // by the late answers would make the lists differ. The done flags at the end also rule out an
    // end reported by the release or the destructor itself.
    const Calls releasedHeard = released.calls;
    const Calls destroyedHeard = destroyed.calls;
    m_standIn.Release();
    // A request that completes after the release shows the session went on past the two.
    m_standIn.SetScript("/after", {200, "a"});
    Receiver after;
    // Uses the released object again: after ReleaseBinding it must still accept a new Send.
    ASSERT_EQ(request.Send(&after, m_standIn.Url(Endpoint::Http, "/after")), 0);
    ASSERT_TRUE(RunUntilDone(after));
    EXPECT_EQ(released.calls, releasedHeard);
    EXPECT_EQ(destroyed.calls, destroyedHeard);
    EXPECT_FALSE(released.done);
    EXPECT_FALSE(destroyed.done);
}

// One session for the process: a cookie one request object receives, another sends.
TEST_F(OnlineExchangeTest, ACookieSetForOneRequestIsSentByAnother) {
    // localhost, so that no other case on 127.0.0.1 sees the cookie.
    const auto onLocalhost = [&](const std::string& path) {
        std::string url = m_standIn.Url(Endpoint::Https, path);
        return url.replace(url.find("127.0.0.1"), 9, "localhost");
    };
    m_standIn.SetScript("/upload/login.jsp",
                        {200, "[General]\nLoggedIn=1\n", {"Set-Cookie: JSESSIONID=4f2a9; Path=/"}});
    m_standIn.SetScript("/upload.php", {200, "ok"});
    CHttpForm form;
    form.AddField("loginName", "a");
    CHttpRequest login(m_executor.Executor());
    Receiver loggedIn;
    ASSERT_EQ(login.Send(&loggedIn, onLocalhost("/upload/login.jsp"), &form, 1, ""), 0);
    ASSERT_TRUE(RunUntilDone(loggedIn));
    // No cookie goes out with the login, so the one seen on the next request can only come from
    // the login's answer.
    EXPECT_FALSE(m_standIn.Requests().back().HasHeader("Cookie"));

    CHttpRequest page(m_executor.Executor());
    Receiver posted;
    // The host is again localhost and the cookie's path is "/", so the cookie applies here
    // although the page differs from the one that set it.
    ASSERT_EQ(page.Send(&posted, onLocalhost("/upload.php?file=current.xml"), &form, 1, ""), 0);
    ASSERT_TRUE(RunUntilDone(posted));
    EXPECT_EQ(posted.calls.back(), "done ok");
    // Only the name and value are sent back; the path was meant for the client.
    EXPECT_EQ(m_standIn.Requests().back().Header("Cookie"), "JSESSIONID=4f2a9");
}

// A failure's log line names the address and the outcome, never the query, the body, a header
// value or the answer.
TEST_F(OnlineExchangeTest, LogLinesNameTheAddressWithoutItsQuery) {
    m_standIn.SetScript("/upload/login.jsp", {500, "stack trace of the service"});
    // Has to exist before Send, so that no line written during the request escapes the capture.
    DebugCapture capture;
    CHttpForm form;
    form.AddField("loginPass", "hunter2");
    CHttpRequest request(m_executor.Executor());
    Receiver receiver;
    ASSERT_EQ(
        request.Send(&receiver, m_standIn.Url(Endpoint::Http, "/upload/login.jsp?acp=65001&u=ann"),
                     &form, 1, "Apikey:Rb7nQe2TwHs9"),
        0);
    ASSERT_TRUE(RunUntilDone(receiver));
    const std::string text = capture.Text();
    // Passing the message through Url joins it to the address, so the search succeeds only if the
    // words follow the path directly, with no query in between.
    EXPECT_NE(text.find(m_standIn.Url(Endpoint::Http, "/upload/login.jsp failed with status 500")),
              std::string::npos)
        << text;
    // One text for each thing that must stay out: query, form value, header value and answer.
    // "ann" is also part of words such as "cannot", so a log message worded that way would fail
    // here.
    for (const char* secret : {"acp=65001", "ann", "hunter2", "Rb7nQe2TwHs9", "stack trace"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST(HttpConnStatusTest, ProblemsAreNamedAsLogsName) {
    // 12041 lies between known numbers and 0 is no problem number at all; both must give the
    // general name.
    const std::pair<uint32_t, const char*> names[] = {
        {12037, "ERROR_INTERNET_SEC_CERT_DATE_INVALID"},
        {12038, "ERROR_INTERNET_SEC_CERT_CN_INVALID"},
        {12039, "ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR"},
        {12040, "ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR"},
        {12044, "ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED"},
        {12045, "ERROR_INTERNET_INVALID_CA"},
        {12168, "ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION"},
        {12041, "ERROR_UNKNOWN"},
        {0, "ERROR_UNKNOWN"},
    };
    for (const auto& [problem, name] : names) {
        EXPECT_STREQ(CHttpConnStatus::SecurityProblemName(problem), name) << problem;
    }
}

TEST(OnlineStandInTest, DecodesFormsOfEitherEncoding) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Both "%20" and "+" decode to a space, a name without "=" gets an empty value, and the
    // unfinished "%2" at the end is kept as it stands instead of being dropped.
    EXPECT_EQ(OnlineServiceStandIn::DecodeForm("a=x%20y&b=1+2&c&d=%C3%A9%2"),
              (Fields{{"a", "x y"}, {"b", "1 2"}, {"c", ""}, {"d", "\xC3\xA9%2"}}));
    // A body that starts with "=" gives a field with an empty name. An empty body gives no field
    // at all, not one empty field.
    EXPECT_EQ(OnlineServiceStandIn::DecodeForm("=%3Cresults%2F%3E"), (Fields{{"", "<results/>"}}));
    EXPECT_EQ(OnlineServiceStandIn::DecodeForm(""), Fields{});
}

}  // namespace
