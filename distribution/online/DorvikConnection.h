#pragma once

#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpRequest.h"
#include "distribution/online/IniStore.h"
#include "distribution/online/LoginOutcome.h"
#include "distribution/online/OnlineServiceSettings.h"

#include <cstdint>
#include <string>

class CDorvikConnStatus;
class CHttpForm;

// The console's connection to the online results service: it logs the organisation's account
// in, posts forms to the service's pages and keeps the values the service answers. One request
// at a time; the owner hears of it through CDorvikConnStatus, on the owner's thread.
//
// Answers merge: each successful answer adds its values and replaces those it gives again, so
// that a page asked in several steps reads all of them. A login starts from an empty store, so
// that what it reads describes that login only; ClearAnswers does the same for an owner that
// wants the next answer alone.
class CDorvikConnection final : public CHttpConnStatus {
public:
    static constexpr const char* kGeneralSection = "General";
    static constexpr const char* kFailureNotAnOrganisation = "NOTANORGANIZATION";
    // The code page the login page is told: the bytes sent are UTF-8.
    static constexpr int kCodePage = 65001;

    // The owner outlives the connection; the settings are copied.
    CDorvikConnection(CDorvikConnStatus* owner, CHttpRequest::Executor executor,
                      const COnlineServiceSettings& settings);
    ~CDorvikConnection();
    CDorvikConnection(const CDorvikConnection&) = delete;
    CDorvikConnection& operator=(const CDorvikConnection&) = delete;

    // Posts the account's name and password to the login page. 1 when the request started.
    int Login(const std::string& user, const std::string& password);
    // Posts the form (may be null) to the page: the page itself when it is an address, else
    // relative to the server address. 0 when the request started, negative when not (a relative
    // page without a server address among them: logged, nothing sent).
    int SendForm(const std::string& page, const CHttpForm* form);

    // "General", "Failure" of the answers; empty when absent.
    std::string GetFailure() const;
    std::string GetValue(const std::string& section, const std::string& key) const;
    int64_t IsConnected() const;
    bool IsLoggedIn() const;
    LoginOutcome GetLoginOutcome() const;
    // What a login's answers say; answered: whether the request ended with an answer.
    static LoginOutcome OutcomeOf(const CIniStore& answers, bool answered);
    void ClearAnswers();

    const std::string& GetServerURL() const { return m_settings.serverName; }
    // The raw text of the last request's answer.
    std::string GetResponse() const;
    const CIniStore& GetAnswers() const { return m_answers; }

    void OnStatus(uint32_t code) override;
    void OnProgress(uint32_t progress, uint32_t maximum) override;
    void OnRequestDone(bool success) override;
    void OnRequestStart() override;
    // The request fails on its own after a security problem; the owner hears that failure.
    void OnSecurityProblem(uint32_t problem) override;

private:
    CDorvikConnStatus* m_owner;
    COnlineServiceSettings m_settings;
    CIniStore m_answers;
    CHttpRequest m_request;
    // Whether the last request ended with an answer that was read.
    bool m_answered = false;
};
