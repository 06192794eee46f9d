#pragma once

#include "console/championship/IChampionshipUploadConnection.h"
#include "distribution/online/DorvikConnStatus.h"
#include "distribution/online/DorvikConnection.h"

#include <string>

// The championship upload's connection to the online results service. Each upload reads its
// answer alone, so that a championship named by an earlier answer never confirms a later one.
// User interface thread.
class DorvikChampionshipConnection final : public IChampionshipUploadConnection,
                                           private CDorvikConnStatus {
public:
    DorvikChampionshipConnection(CHttpRequest::Executor executor,
                                 const COnlineServiceSettings& settings);

    void SetReceiver(Receiver* receiver) override { m_receiver = receiver; }
    bool Login(const std::string& user, const std::string& password) override;
    bool Upload(const std::string& address, const Form& form) override;
    bool IsLoggedIn() const override;
    std::string GetFailure() const override;
    std::string GetAnswerValue(const std::string& section, const std::string& key) const override;
    std::string GetServerURL() const override;

private:
    void OnStatus(uint32_t) override {}
    void OnProgress(uint32_t, uint32_t) override {}
    void OnRequestDone(bool success) override;
    void OnRequestStart() override {}

    Receiver* m_receiver = nullptr;
    CDorvikConnection m_connection;
};
