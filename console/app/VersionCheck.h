#pragma once

#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpRequest.h"

#include <cstdint>
#include <functional>
#include <string>

class IUrlOpener;

// Asks the maker's version service whether a newer release of the product exists, and opens the
// download of one. One GET ("<service>/version/<product>/<platform>") whose JSON answer names
// the offered "number", the "url" of the update and its "md5sum". Versions are compared as
// dotted numbers: only a higher one is offered; an equal or lower one is up to date; a number
// that is no version, or an update address that is not https, fails the check.
//
// Each change of state is told to the owner (the dialog posts it to itself).
//
// Threads: the user interface thread; the request answers on it through the executor.
class CVersionCheck : public CHttpConnStatus {
public:
    enum State : uint32_t {
        kIdle = 0,
        kFailed = 1,
        kUpToDate = 3,
        kNewVersion = 4,
        kChecking = 5,
        kDownloadStarted = 7,
    };
    enum Platform : int { kWindows = 0, kMac = 1 };

    // What the service offered.
    struct Answer {
        std::string number;
        std::string url;
        std::string md5sum;
    };

    using Notify = std::function<void(uint32_t state)>;

    // service: the scheme and host of the version service ("https://<host>"); empty when the
    // build names none, and every check then fails.
    CVersionCheck(Notify notify, CHttpRequest::Executor executor, std::string service,
                  IUrlOpener& urlOpener);
    ~CVersionCheck();

    // False, doing nothing, while a check runs or after the download started.
    bool Start(const std::string& product, const std::string& runningVersion,
               int platform = kWindows);
    // Opens the update's address; only with a new version offered. False otherwise.
    bool Download();

    uint32_t GetState() const { return m_state; }
    const Answer& GetAnswer() const { return m_answer; }
    // The status text of the state, in the selected language.
    std::string GetStateText(uint32_t state) const;

    // "major.minor.release" of the product's version word (top byte, second byte, low 16 bits).
    static std::string FormatVersionWord(uint32_t word);
    // The state an answer leads to against the running version (kUpToDate, kNewVersion or
    // kFailed); what was read of it in answer.
    static State EvaluateAnswer(const std::string& text, const std::string& runningVersion,
                                Answer& answer);
    // -1, 0 or 1 as a is lower, equal or higher than b; false when either is no dotted number
    // (digits only, no blanks, no empty part). Missing parts count as 0 (5.9 equals 5.9.0).
    static bool CompareVersions(const std::string& a, const std::string& b, int& order);

    // CHttpConnStatus: only the end of the request counts.
    void OnStatus(uint32_t) override {}
    void OnProgress(uint32_t, uint32_t) override {}
    void OnRequestDone(bool success) override;
    void OnRequestStart() override {}
    void OnSecurityProblem(uint32_t) override {}

private:
    void SetState(uint32_t state);

    Notify m_notify;
    std::string m_service;
    IUrlOpener& m_urlOpener;
    CHttpRequest m_request;
    uint32_t m_state = kIdle;
    std::string m_product;
    std::string m_runningVersion;
    Answer m_answer;
};
