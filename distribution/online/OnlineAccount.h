#pragma once

#include "distribution/online/LoginOutcome.h"

#include <string>

class CRMCommInterface;

// The organisation's account on the online results service for this console session. The user
// name is the server setting "DorvikU", shared by the consoles of the server. The password lives
// in this process's memory only, from a successful login until a refused one or the end of the
// session: it is never written to the server settings, the profile or a log. User interface
// thread.
class COnlineAccount {
public:
    // The server setting of the user name.
    static constexpr const char* kUserSetting = "DorvikU";

    // The settings are the caller's and outlive the account.
    explicit COnlineAccount(CRMCommInterface& settings);

    void SetUserName(const std::string& user);

    // The password of the session's last successful login; empty before one.
    static const std::string& GetPassword();
    static void KeepPassword(const std::string& password);
    static void Forget();
    // After a login with the password: kept when logged in, forgotten when the service refused
    // the account, left as it was when no answer came.
    static void TakeOutcome(LoginOutcome outcome, const std::string& password);

private:
    CRMCommInterface& m_settings;
};
