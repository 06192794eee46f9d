/*
 * Sends the checked championships to the online results service one at a time, driven by the
 * connection's callbacks. Start turns the checked rows into a queue of row indexes and begins a
 * login; OnRequestDone receives the outcome of the login and of each post, and uses m_state to
 * tell which one it is. A confirmed post removes the front of the queue and leads to UploadNext,
 * or to Finish once the queue is empty. Every failure goes back to kIdle, where Start is accepted
 * again, while kFinished is final.
 */
#include "console/championship/ChampionshipUploadQueue.h"

#include "console/championship/Championship.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/RMCommInterface.h"
#include "distribution/online/OnlineAccount.h"
#include "distribution/online/ServiceAddress.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZServices.h"

#include <utility>

namespace {

constexpr const char* kCategory = "championship";
constexpr uint8_t kLevelError = 10;
constexpr uint8_t kLevelInfo = 100;

constexpr const char* kAccountSection = "Dorvik";
constexpr const char* kOpenEntry = "OpenChampionship";
constexpr const char* kDistributionSection = "Modules\\Distribution";
constexpr const char* kUploadEntry = "UploadChampionshipURL";
constexpr const char* kDefaultUploadAddress = "servlet/championshipUpload";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

std::string ChampionshipUploadQueue::UploadAddress() {
    ZProfile* profile = ZProfile::Current();
    return profile != nullptr ? profile->GetProfileString(kDistributionSection, kUploadEntry,
                                                          kDefaultUploadAddress)
                              : std::string(kDefaultUploadAddress);
}

// A relative answer such as "results/12" has no scheme and is joined to the base; an answer with
// its own scheme is returned unchanged, so the caller still has to check where it points.
std::string ChampionshipUploadQueue::ResultAddress(const std::string& base,
                                                   const std::string& url) {
    return ServiceAddressScheme(url).empty() ? JoinServiceAddress(base, url) : url;
}

ChampionshipUploadQueue::ChampionshipUploadQueue(IChampionshipUploadConnection& connection,
                                                 CRMCommInterface& settings)
    : m_connection(connection), m_settings(settings) {
    m_connection.SetReceiver(this);
}

ChampionshipUploadQueue::~ChampionshipUploadQueue() {
    // The connection outlives the queue, so it must not keep a pointer to a destroyed receiver.
    m_connection.SetReceiver(nullptr);
}

void ChampionshipUploadQueue::AddRow(Championship::CChampionship* championship, bool checked) {
    m_rows.push_back({championship, checked, {}});
}

// Changes the tick only. The queue is fixed when Start runs, so a change during an upload counts
// from the next Start.
void ChampionshipUploadQueue::SetChecked(size_t row, bool checked) {
    if (row < m_rows.size()) {
        m_rows[row].checked = checked;
    }
}

bool ChampionshipUploadQueue::Start(const std::string& user, const std::string& password,
                                    bool openAfterUpload) {
    // A second call while a login or upload runs, or after the end, changes nothing; true tells
    // the dialog to stay open.
    if (m_state != State::kIdle) {
        return true;
    }
    // Rebuilt on each start, because a failed run leaves its unsent rows behind. With rows 0, 2
    // and 3 checked the queue is 0, 2, 3; if row 2 fails, row 0 is already unchecked and the next
    // start queues 2, 3.
    m_queue.clear();
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].checked) {
            m_queue.push_back(row);
        }
    }
    if (m_queue.empty()) {
        return false;
    }
    m_openAfterUpload = openAfterUpload;
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kAccountSection, kOpenEntry, openAfterUpload ? 1 : 0);
    }
    COnlineAccount(m_settings).SetUserName(user);
    m_password = password;
    // Set before Login is called, because OnRequestDone ignores an answer that arrives in kIdle.
    m_state = State::kLogin;
    m_message = Text("lgLabel_Verifying_Username_Password");
    Changed();
    // A login that cannot start brings no callback to wait for, so the state is reset here; the
    // result is still true because there were rows to send.
    if (!m_connection.Login(user, password)) {
        m_password.clear();
        Fail(Text("lgMsgGeneral_Championship_Upload_Failed"),
             "The login to the results service could not be started");
    }
    return true;
}

void ChampionshipUploadQueue::OnRequestDone(bool success) {
    switch (m_state) {
        case State::kLogin: {
            // The answer decides, not the request's flag: a refused login is a good answer.
            const bool loggedIn = m_connection.IsLoggedIn();
            if (loggedIn) {
                COnlineAccount::KeepPassword(m_password);
                m_password.clear();
                m_state = State::kUploading;
                m_message.clear();
                Changed();
                UploadNext();
                return;
            }
            // An answered request without a login is a refusal, so the remembered account is
            // dropped. A request that failed outright says nothing about the password and leaves
            // it alone.
            if (success) {
                COnlineAccount::Forget();
            }
            m_password.clear();
            const std::string failure = m_connection.GetFailure();
            const bool organization = failure == kFailureNotAnOrganization;
            // Goes before Log, which takes its level from the state.
            m_state = State::kIdle;
            m_message = Text(organization ? "lgLabel_No_Organization" : "lgLabel_Invalid_Password");
            Log(organization ? "The results service refused the account: not an organisation"
                             : "The results service refused the account name or password");
            Changed();
            return;
        }
        case State::kUploading: {
            // Guards front(), which is undefined on an empty deque.
            if (m_queue.empty()) {
                return;
            }
            Row& row = m_rows[m_queue.front()];
            const std::string name = row.championship->GetName();
            if (!success) {
                Fail(Text("lgMsgGeneral_Championship_Upload_Failed"),
                     "The championship " + name + " could not be sent to the results service");
                return;
            }
            const std::string answered = m_connection.GetAnswerValue("general", "championship");
            // The post counts as published only if the answer names the id sent with it; an empty
            // id never matches, even against an empty answer.
            if (m_currentId.empty() || answered != m_currentId) {
                Fail(Text("lgMsgGeneral_Championship_Upload_Failed"),
                     "The results service did not confirm the championship " + name +
                         " (it answered for another one)");
                return;
            }
            row.status = Text("lgLabel_Done");
            // Unchecking and removing from the queue happen together, so a later start does not
            // send this championship again.
            row.checked = false;
            m_queue.pop_front();
            Log("The championship " + name + " was published");
            Changed();
            if (m_queue.empty()) {
                Finish();
            } else {
                UploadNext();
            }
            return;
        }
        case State::kIdle:
        case State::kFinished:
            return;
    }
}

void ChampionshipUploadQueue::UploadNext() {
    Row& row = m_rows[m_queue.front()];
    Championship::CChampionship& championship = *row.championship;
    row.status = Text("lgLabel_Uploading_Data");
    Changed();
    // Recalculated before the standings are exported, so that the form carries current results.
    championship.Calculate();
    // Remembered before the post, since OnRequestDone compares the answer with it.
    m_currentId = championship.GetId();
    CXmlDocument backup;
    championship.WriteXml(backup);
    const IChampionshipUploadConnection::Form form = {
        {"encoding", "UTF-8"},
        {"appname", "Tramox"},
        {"version", "5.9"},
        {"id", m_currentId},
        {"name", championship.GetName()},
        {"season", championship.GetSeason()},
        {"xml", championship.GetStandingsXml()},
        {"html", championship.GetStandingsHtml(false, false)},
        {"backupxml", backup.GetDocumentUtf8()},
    };
    if (!m_connection.Upload(UploadAddress(), form)) {
        Fail(Text("lgMsgGeneral_Championship_Upload_Failed"),
             "The championship " + championship.GetName() + " could not be sent: no request");
    }
}

void ChampionshipUploadQueue::Fail(const std::string& message, const std::string& logText) {
    m_state = State::kIdle;
    m_message = message;
    Log(logText);
    Changed();
}

void ChampionshipUploadQueue::Finish() {
    m_state = State::kFinished;
    if (m_openAfterUpload) {
        const std::string base = m_connection.GetServerURL();
        const std::string address =
            ResultAddress(base, m_connection.GetAnswerValue("general", "url"));
        // The address comes from the service's answer, so it reaches the browser only if it
        // belongs to the server address; otherwise at most its first 200 characters are logged.
        if (IsServiceAddress(address, base)) {
            ZServices::UrlOpener().Open(address);
        } else {
            Log("The published championships' address is not on the results service and was "
                "not opened: " +
                address.substr(0, 200));
        }
    }
    Changed();
}

void ChampionshipUploadQueue::Log(const std::string& text) {
    // The state picks the level: kIdle means a failure was just recorded and gives 10, any other
    // state gives 100. Callers therefore set m_state first.
    m_settings.WriteLog(kCategory, text, m_state == State::kIdle ? kLevelError : kLevelInfo, 0);
}

void ChampionshipUploadQueue::Changed() {
    // Calling an empty std::function would throw, and the callback is optional.
    if (m_changed) {
        m_changed();
    }
}
