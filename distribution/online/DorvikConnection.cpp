/*
 * Sends forms to the results service through one CHttpRequest and turns the answers into values
 * the owner can ask for. SendForm starts a request with this object as its receiver; when it
 * succeeds, OnRequestDone parses the response into m_answers before it tells the owner, so the
 * getters already give the new values inside the owner's call. m_answered tells a request that
 * brought no answer from one whose answer lacks a login state, which GetLoginOutcome depends on.
 */
#include "distribution/online/DorvikConnection.h"

#include "core/foundation/SystemFunctions.h"
#include "distribution/online/DorvikConnStatus.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/ServiceAddress.h"

namespace {

constexpr int kNotStarted = -1;

bool IsAddress(const std::string& page) {
    return page.find("http://") != std::string::npos || page.find("https://") != std::string::npos;
}

}  // namespace

CDorvikConnection::CDorvikConnection(CDorvikConnStatus* owner, CHttpRequest::Executor executor,
                                     const COnlineServiceSettings& settings)
    : m_owner(owner), m_settings(settings), m_request(std::move(executor)) {}

CDorvikConnection::~CDorvikConnection() = default;

int CDorvikConnection::Login(const std::string& user, const std::string& password) {
    CHttpForm form;
    form.AddField("loginName", user);
    form.AddField("loginPass", password);
    // A stale "LoggedIn=1" of an earlier login must not pass this one.
    m_answers.Clear();
    // A started request (0) becomes 1 and a negative result becomes 0; whether the login itself
    // held is known only after OnRequestDone.
    return SendForm(m_settings.uploadLoginURL + std::to_string(kCodePage), &form) >= 0 ? 1 : 0;
}

int CDorvikConnection::SendForm(const std::string& page, const CHttpForm* form) {
    // Reset before the address check, so that a request that never starts also leaves
    // GetLoginOutcome at kNoAnswer.
    m_answered = false;
    if (!IsAddress(page) && m_settings.serverName.empty()) {
        DebugPrint("Online results service: no service address is set; nothing was sent\r\n");
        return kNotStarted;
    }
    // The 1 asks for a POST even when form is null; that POST then has no body.
    return m_request.Send(this, JoinServiceAddress(m_settings.serverName, page), form, 1,
                          std::string());
}

std::string CDorvikConnection::GetFailure() const {
    return m_answers.GetString(kGeneralSection, "Failure");
}

std::string CDorvikConnection::GetValue(const std::string& section, const std::string& key) const {
    return m_answers.GetString(section, key);
}

int64_t CDorvikConnection::IsConnected() const {
    return m_answers.GetInt(kGeneralSection, "Connected", 0);
}

bool CDorvikConnection::IsLoggedIn() const {
    return m_answers.GetInt(kGeneralSection, "LoggedIn", 0) != 0;
}

LoginOutcome CDorvikConnection::GetLoginOutcome() const {
    return OutcomeOf(m_answers, m_answered);
}

LoginOutcome CDorvikConnection::OutcomeOf(const CIniStore& answers, bool answered) {
    if (!answered) {
        return LoginOutcome::kNoAnswer;
    }
    // Find tells a missing key from "LoggedIn=0"; GetInt with its default of 0 would give the same
    // result for both.
    if (answers.Find(kGeneralSection, "LoggedIn") == nullptr) {
        return LoginOutcome::kNoLoginState;
    }
    if (answers.GetInt(kGeneralSection, "LoggedIn", 0) != 0) {
        return LoginOutcome::kLoggedIn;
    }
    return answers.GetString(kGeneralSection, "Failure") == kFailureNotAnOrganisation
               ? LoginOutcome::kNotAnOrganisation
               : LoginOutcome::kRefused;
}

void CDorvikConnection::ClearAnswers() {
    m_answers.Clear();
}

std::string CDorvikConnection::GetResponse() const {
    const char* response = m_request.GetResponse();
    return response != nullptr ? std::string(response, m_request.GetResponseLength())
                               : std::string();
}

void CDorvikConnection::OnStatus(uint32_t code) {
    // Downloading and failed codes stop here: the owner hears of them through OnProgress and
    // OnRequestDone(false).
    switch (code) {
        case 1:
        case 2:
        case kStatusBeginningData:
        case kStatusSendingRequest:
        case kStatusFinished:
            m_owner->OnStatus(code);
            return;
        default:
            return;
    }
}

void CDorvikConnection::OnProgress(uint32_t progress, uint32_t maximum) {
    m_owner->OnProgress(progress, maximum);
}

void CDorvikConnection::OnRequestDone(bool success) {
    // A failure leaves m_answers untouched and m_answered false, while GetResponse may still give
    // the bytes of, say, a 404 answer.
    if (success) {
        m_answers.Parse(m_request.GetResponse());
        m_answered = true;
    }
    m_owner->OnRequestDone(success);
}

void CDorvikConnection::OnRequestStart() {
    m_owner->OnRequestStart();
}

void CDorvikConnection::OnSecurityProblem(uint32_t) {}
