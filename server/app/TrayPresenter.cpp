/*
 * Turns connection notices, menu commands and elapsed time into calls on the view, and a confirmed
 * close question into a shutdown request to the host. Timers are plain due times: Show and
 * OnConnectionClosed set them, NextDueUs reports the nearest, and Poll runs what has come due. The
 * close question spans two calls, AskCloseServer and OnCloseAnswer, tied together by m_asking.
 */
#include "server/app/TrayPresenter.h"

#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "server/app/ITrayView.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

// The text of the process's translation table, or the key while none is installed.
template <typename... Args>
std::string Text(const std::string& key, const Args&... args) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, args...) : key;
}

int64_t CounterNow() {
    return CClock::Current().GetCounterTimeUs();
}

}  // namespace

// The bias is read through the member because the parameter has been moved from by then; this
// relies on m_currentBiasUs being declared before m_recordedBiasUs.
TrayPresenter::TrayPresenter(ITrayView& view, Host& host, Identity identity,
                             std::function<int64_t()> currentBiasUs)
    : m_view(view),
      m_host(host),
      m_identity(std::move(identity)),
      m_currentBiasUs(std::move(currentBiasUs)),
      m_recordedBiasUs(m_currentBiasUs ? m_currentBiasUs() : 0) {}

std::string TrayPresenter::Caption() const {
    return Text("lgHint_Name_Version_Server", m_identity.productName, m_identity.versionText);
}

void TrayPresenter::Show() {
    m_view.ShowIcon(Caption());
    m_view.ShowBalloon(m_identity.productName,
                       Text("lgLabel_Server_Version_Has_Started", m_identity.productName,
                            m_identity.versionText, m_identity.hostName));
    // Nothing here can refuse a suspend of the computer, so the operator is told once instead.
    OnSuspendRequest();
    // Without a bias function the check stays at kNothingDue, which is why Poll can call the
    // function untested.
    if (m_currentBiasUs) {
        m_timeZoneCheckDueUs = CounterNow() + kTimeZoneCheckUs;
    }
}

void TrayPresenter::Hide() {
    m_view.RemoveIcon();
    // With both timers cleared, Poll no longer asks or warns and NextDueUs reports nothing due.
    m_closeQuestionDueUs = kNothingDue;
    m_timeZoneCheckDueUs = kNothingDue;
}

void TrayPresenter::OnConnectionOpened(int32_t productNumber, ComputerId computer,
                                       const std::string& name) {
    if (productNumber != m_identity.productNumber || computer == m_identity.ownComputer) {
        return;
    }
    // The name is stored before the limiter is asked, so that a later disconnect balloon can name
    // the computer even when its connect balloon was held back.
    m_names[computer] = name;
    if (!AdmitBalloon(computer)) {
        return;
    }
    m_view.ShowBalloon(m_identity.productName,
                       Text("lgLabel_Connected_to_Kernel", name, m_identity.productName));
}

bool TrayPresenter::AdmitBalloon(ComputerId computer) {
    uint32_t leftOut = 0;
    // Connects and disconnects share one limiter entry per computer, so a connect balloon can use
    // up the allowance of the disconnect that follows.
    return m_balloons.Admit(static_cast<uint64_t>(computer), CClock::CounterNow(), leftOut);
}

void TrayPresenter::OnConnectionClosed(int32_t productNumber, ComputerId computer) {
    if (computer == m_identity.ownComputer) {
        // Other consoles of this computer may still be connected, so the question is scheduled
        // only at a count of zero. A close at counter 10,000,000 makes it due at 13,000,000.
        if (m_host.GetLocalConnections() == 0) {
            m_closeQuestionDueUs = CounterNow() + kCloseQuestionDelayUs;
        }
        return;
    }
    if (productNumber != m_identity.productNumber) {
        return;
    }
    if (!AdmitBalloon(computer)) {
        return;
    }
    const auto found = m_names.find(computer);
    // A computer without a recorded name gets an empty one in the text.
    const std::string name = found != m_names.end() ? found->second : std::string();
    m_view.ShowBalloon(m_identity.productName,
                       Text("lgLabel_Disconnected_From_Kernel", name, m_identity.productName));
}

std::string TrayPresenter::GetStartConsoleText() const {
    return Text("lgMenu_Start_Console", m_identity.productName);
}

std::string TrayPresenter::GetExitText() const {
    return Text("lgMenu_Exit_Server", m_identity.productName);
}

bool TrayPresenter::IsStartConsoleEnabled() const {
    return m_host.GetLocalConnections() == 0;
}

void TrayPresenter::StartConsole() {
    const std::string program = m_identity.programFolder + m_identity.consoleFileName;
    std::error_code error;
    // The error_code overload reports a file system error as "not a regular file" instead of
    // throwing, so a missing or unreadable console program is quietly ignored.
    if (m_identity.consoleFileName.empty() || !std::filesystem::is_regular_file(program, error)) {
        return;
    }
    m_view.StartProgram(program, m_identity.programFolder);
}

void TrayPresenter::AskCloseServer() {
    // One question is open at a time. A view that cannot ask leaves m_asking false, since no
    // answer would ever come to clear it.
    if (m_asking || !m_view.CanAsk()) {
        return;
    }
    const int32_t remote = m_host.GetRemoteConnections();
    const std::string text =
        remote > 0 ? Text("lgMsgGeneral_Close_Server_Program_Remote_Connections", remote,
                          m_identity.productName)
                   : Text("lgMsgGeneral_Close_Server_Program", m_identity.productName);
    // Set before the view is called, because a view that answers inside AskYesNo would otherwise
    // have its answer discarded by OnCloseAnswer.
    m_asking = true;
    m_view.AskYesNo(Caption(), text);
}

void TrayPresenter::OnCloseAnswer(bool yes) {
    // An answer without an open question is ignored. After a "no" the flag is clear, so the
    // question can be asked again.
    if (!m_asking) {
        return;
    }
    m_asking = false;
    if (yes) {
        m_host.RequestShutdown();
    }
}

bool TrayPresenter::OnSuspendRequest() {
    m_view.ShowWarning(Caption(),
                       Text("lgMsgGeral_Standby_Program_Message", m_identity.productName));
    return false;
}

void TrayPresenter::Poll(int64_t nowUs) {
    if (nowUs >= m_closeQuestionDueUs) {
        // Cleared first, so the question is asked once for each time it was scheduled.
        m_closeQuestionDueUs = kNothingDue;
        AskCloseServer();
    }
    if (nowUs >= m_timeZoneCheckDueUs) {
        // Counted from now and not from the old due time, so a late call causes no burst of
        // checks: due at 60,000,000 but polled at 200,000,000, the next is at 260,000,000.
        m_timeZoneCheckDueUs = nowUs + kTimeZoneCheckUs;
        const int64_t bias = m_currentBiasUs();
        if (bias != m_recordedBiasUs) {
            // Recording the new bias limits the warning to one per change, not one per minute.
            m_recordedBiasUs = bias;
            const std::string& product = m_identity.productName;
            m_view.ShowWarning(
                Text("lgTitle_Restart_Program", product),
                Text("lgMsgGeral_Restart_Program_Timezone", product, product, product));
        }
    }
}

int64_t TrayPresenter::NextDueUs() const {
    return std::min(m_closeQuestionDueUs, m_timeZoneCheckDueUs);
}
