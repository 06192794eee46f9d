/*
 * Drives the connection attempt while its progress is on screen: activation starts it, and a timer
 * turns elapsed process-clock time into ticks of its countdown. The answers for Back, Next and
 * Cancel are worked out from the attempt's state at each call, so the page holds no copy that
 * could fall out of step. Its own state is just the time up to which seconds have been counted.
 */
#include "console/decoders/DecoderFinishPage.h"

#include "console/decoders/ConnectWizardButtons.h"
#include "console/decoders/DMConnectListBox.h"
#include "console/decoders/DecoderConnection.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

namespace {

constexpr char kProgressListClass[] = "CDMConnectListBox";
constexpr int64_t kSecondUs = 1'000'000;

std::string WithKind(const char* key, const std::string& kindName) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, kindName) : std::string(key);
}

}  // namespace

// Returns the id so that the constructor can register the template and pass the id to the base
// class in one expression.
unsigned CDecoderFinishPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kProgressListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CDMConnectListBox(parent);
        });
    ZDialogTemplate page;
    page.id = static_cast<int>(kTemplateId);
    page.rect = ZDialogTemplate::At(0, 0, 372, 204);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    page.controls = {
        {kProgressListId, ZDialogTemplate::Kind::kCustom, "", ZDialogTemplate::At(5, 5, 360, 190),
         0, kProgressListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CDecoderFinishPage::CDecoderFinishPage(CDMComm* comm, CDecoderConnection* connection,
                                       QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_connection(connection) {}

CDMConnectListBox& CDecoderFinishPage::ProgressList() const {
    return *dynamic_cast<CDMConnectListBox*>(GetDlgItem(kProgressListId));
}

void CDecoderFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    SetTimer(kTickTimer, kTickMs);
    ProgressList().SetConnection(m_connection, m_comm);
}

void CDecoderFinishPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // The count restarts before the attempt does. With an older time left here, the next timer
    // event would deliver all the seconds since then at once and use up the new countdown.
    m_lastTickUs = CClock::Current().GetCounterTimeUs();
    m_connection->Start();
    ProgressList().Refresh();
}

void CDecoderFinishPage::OnTimer(uint32_t id) {
    if (id != kTickTimer) {
        CZelWizardPageCallback::OnTimer(id);
        return;
    }
    const int64_t now = CClock::Current().GetCounterTimeUs();
    // Moving on by whole seconds, instead of setting the time to now, keeps the remainder: after
    // 2,300,000 µs the loop ticks twice and the other 300,000 µs count towards the next tick.
    // Under one second it doesn't tick at all.
    while (now - m_lastTickUs >= kSecondUs) {
        m_lastTickUs += kSecondUs;
        m_connection->Tick();
    }
}

bool CDecoderFinishPage::CanGoBack() {
    return ConnectWizardButtons::FinishCanGoBack(m_connection->GetState());
}

bool CDecoderFinishPage::CanGoNext() {
    return ConnectWizardButtons::FinishCanGoNext(m_connection->GetState());
}

bool CDecoderFinishPage::CanCancel() {
    return ConnectWizardButtons::FinishCanCancel(m_connection->GetState());
}

bool CDecoderFinishPage::OnWizardTimer() {
    // The id is -1 until the device is connected, so this turns true just when the wizard may
    // finish by itself.
    return m_connection->GetConnectedDecoderId() != -1;
}

std::string CDecoderFinishPage::GetTitle() {
    return WithKind("lgTitle_Connect_Device_Finish", m_connection->GetKindName());
}

std::string CDecoderFinishPage::GetSubtitle() {
    return WithKind("lgTitle_Connect_Device_Finish_Special", m_connection->GetKindName());
}
