#pragma once

#include "console/championship/IChampionshipUploadConnection.h"

#include <map>
#include <string>
#include <vector>

// The results service's connection for the upload tests: it records every request and answers
// only when the test says so, with the answer the test gives, as the real one answers later from
// the network.
class FakeUploadConnection : public IChampionshipUploadConnection {
public:
    struct Request {
        std::string kind;  // "login" or "upload"
        std::string user;
        std::string password;
        std::string address;
        Form form;
    };
    struct Answer {
        bool success = true;
        bool loggedIn = false;
        std::string failure;
        std::map<std::string, std::string> general;  // section "general"
    };

    std::string base = "https://base/";
    bool refuseRequests = false;
    std::vector<Request> requests;

    void SetReceiver(Receiver* receiver) override { m_receiver = receiver; }
    bool Login(const std::string& user, const std::string& password) override {
        requests.push_back({"login", user, password, {}, {}});
        return !refuseRequests;
    }
    bool Upload(const std::string& address, const Form& form) override {
        requests.push_back({"upload", {}, {}, address, form});
        return !refuseRequests;
    }
    bool IsLoggedIn() const override { return m_answer.loggedIn; }
    std::string GetFailure() const override { return m_answer.failure; }
    std::string GetAnswerValue(const std::string& section, const std::string& key) const override {
        const auto it = m_answer.general.find(key);
        return section == "general" && it != m_answer.general.end() ? it->second : std::string();
    }
    std::string GetServerURL() const override { return base; }

    // Ends the last request with the answer.
    void Respond(Answer answer) {
        m_answer = std::move(answer);
        if (m_receiver != nullptr) {
            m_receiver->OnRequestDone(m_answer.success);
        }
    }
    // The value of a form field of the last upload; empty when there is none.
    std::string LastField(const std::string& name) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->kind == "upload") {
                for (const auto& [field, value] : it->form) {
                    if (field == name) {
                        return value;
                    }
                }
                return {};
            }
        }
        return {};
    }
    Receiver* GetReceiver() const { return m_receiver; }

private:
    Receiver* m_receiver = nullptr;
    Answer m_answer;
};
