/*
 * Adapts the online service connection to the interface of the championship upload. Calls are
 * passed on to the connection, and the end of a request comes back through the private status base
 * to the receiver, if one is set.
 */
#include "console/championship/DorvikChampionshipConnection.h"

#include "distribution/online/HttpForm.h"

#include <utility>

// m_receiver is declared before m_connection, so it is already null when the connection is given
// this object for its callbacks.
DorvikChampionshipConnection::DorvikChampionshipConnection(CHttpRequest::Executor executor,
                                                           const COnlineServiceSettings& settings)
    : m_connection(this, std::move(executor), settings) {}

bool DorvikChampionshipConnection::Login(const std::string& user, const std::string& password) {
    return m_connection.Login(user, password) == 1;
}

bool DorvikChampionshipConnection::Upload(const std::string& address, const Form& form) {
    CHttpForm httpForm;
    for (const auto& [name, value] : form) {
        httpForm.AddField(name.c_str(), value);
    }
    // This must come before SendForm: clearing afterwards could lose the answer to this form.
    m_connection.ClearAnswers();
    return m_connection.SendForm(address, &httpForm) >= 0;
}

bool DorvikChampionshipConnection::IsLoggedIn() const {
    return m_connection.GetLoginOutcome() == LoginOutcome::kLoggedIn;
}

std::string DorvikChampionshipConnection::GetFailure() const {
    return m_connection.GetFailure();
}

std::string DorvikChampionshipConnection::GetAnswerValue(const std::string& section,
                                                         const std::string& key) const {
    return m_connection.GetValue(section, key);
}

std::string DorvikChampionshipConnection::GetServerURL() const {
    return m_connection.GetServerURL();
}

void DorvikChampionshipConnection::OnRequestDone(bool success) {
    if (m_receiver != nullptr) {
        m_receiver->OnRequestDone(success);
    }
}
