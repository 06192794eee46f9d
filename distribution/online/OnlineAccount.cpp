/*
 * Keeps the password in one process-wide string that all accounts share through static functions,
 * while the user name goes to the settings object. TakeOutcome turns a login's outcome into
 * replacing, emptying or leaving that string. There is no lock, so callers must stay on one
 * thread.
 */
#include "distribution/online/OnlineAccount.h"

#include "core/model/RMCommInterface.h"

namespace {

std::string& SessionPassword() {
    static std::string password;
    return password;
}

}  // namespace

COnlineAccount::COnlineAccount(CRMCommInterface& settings) : m_settings(settings) {}

void COnlineAccount::SetUserName(const std::string& user) {
    m_settings.SetSetting(kUserSetting, user);
}

// The reference is to the live string: a later KeepPassword or Forget changes what a caller still
// holding it sees.
const std::string& COnlineAccount::GetPassword() {
    return SessionPassword();
}

void COnlineAccount::KeepPassword(const std::string& password) {
    SessionPassword() = password;
}

void COnlineAccount::Forget() {
    SessionPassword().clear();
}

void COnlineAccount::TakeOutcome(LoginOutcome outcome, const std::string& password) {
    switch (outcome) {
        case LoginOutcome::kLoggedIn:
            KeepPassword(password);
            return;
        case LoginOutcome::kNotAnOrganisation:
        case LoginOutcome::kRefused:
            Forget();
            return;
        case LoginOutcome::kNoLoginState:
        case LoginOutcome::kNoAnswer:
            return;
    }
}
