#pragma once

#include "console/championship/IChampionshipUploadConnection.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CRMCommInterface;

namespace Championship {
class CChampionship;
}

// Publishes championships on the online results service, the rules of the publish dialog: the
// login with the operator's account, then one form post per checked championship in row order,
// each confirmed by the service's answer naming that championship, and at the end the published
// page opened in the browser when it lies on the service itself.
//
// A row stays checked until its championship is confirmed, so that after any failure OK sends
// the failed and unsent ones again. The password is never stored: not in the server settings,
// not in the profile, not in a log; after a successful login it is kept in memory for the rest
// of the console session. User interface thread.
class ChampionshipUploadQueue : public IChampionshipUploadConnection::Receiver {
public:
    enum class State { kIdle, kLogin, kUploading, kFinished };

    struct Row {
        Championship::CChampionship* championship = nullptr;
        bool checked = false;
        std::string status;
    };

    static constexpr const char* kFailureNotAnOrganization = "NOTANORGANIZATION";

    // The address the forms go to: profile "Modules\Distribution", "UploadChampionshipURL".
    static std::string UploadAddress();
    // The address of the published page: the answer's "url" as it stands when it names a scheme
    // of its own, else the base address followed by it.
    static std::string ResultAddress(const std::string& base, const std::string& url);
    // The connection and the settings are the caller's and outlive the queue. The queue becomes
    // the connection's receiver.
    ChampionshipUploadQueue(IChampionshipUploadConnection& connection, CRMCommInterface& settings);
    ~ChampionshipUploadQueue() override;
    ChampionshipUploadQueue(const ChampionshipUploadQueue&) = delete;
    ChampionshipUploadQueue& operator=(const ChampionshipUploadQueue&) = delete;

    void AddRow(Championship::CChampionship* championship, bool checked);
    const std::vector<Row>& GetRows() const { return m_rows; }
    void SetChecked(size_t row, bool checked);

    // OK: the checked rows go into the queue in row order. False when none is checked (the
    // dialog then closes); else the login starts. The account name is stored in the server
    // setting "DorvikU" and the open-after-upload choice in the profile.
    bool Start(const std::string& user, const std::string& password, bool openAfterUpload);
    void OnRequestDone(bool success) override;

    State GetState() const { return m_state; }
    bool IsOkEnabled() const { return m_state == State::kIdle; }
    // The text of the message line beside the account fields.
    const std::string& GetMessage() const { return m_message; }
    // Called after every change of the rows, the state or the message.
    void SetChangedCallback(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    void UploadNext();
    void Fail(const std::string& message, const std::string& logText);
    void Finish();
    void Log(const std::string& text);
    void Changed();

    IChampionshipUploadConnection& m_connection;
    CRMCommInterface& m_settings;
    std::vector<Row> m_rows;
    // Rows still to send, in row order; the first is the one being sent.
    std::deque<size_t> m_queue;
    std::string m_currentId;
    // Held from the start of a login until its answer, then kept for the session or dropped.
    std::string m_password;
    bool m_openAfterUpload = true;
    State m_state = State::kIdle;
    std::string m_message;
    std::function<void()> m_changed;
};
