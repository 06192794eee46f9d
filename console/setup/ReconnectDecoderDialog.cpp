/*
 * Shows and hides itself by polling: a timer counts the rows of the decoder list, a watch turns
 * that count and the dialog's visibility into show, hide or nothing, and Poll carries it out. The
 * timer and the list's contents are set up in OnInitDialog, so nothing appears before the dialog
 * has been initialised. Closing by hand leaves the timer running.
 */
#include "console/setup/ReconnectDecoderDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/decoders/DMDecoderListBox.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "CDMDecoderListBox";
constexpr int kWidth = 230;
constexpr int kHeight = 170;

}  // namespace

unsigned CReconnectDecoderDialog::RegisterTemplate() {
    // The template below names this class for its list, so the factory that creates the widget is
    // registered along with it.
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CDMDecoderListBox(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Connection_Lost", kWidth,
                                   kHeight, kPictureId, kTitleId, kNoteId);
    // One button, Close, which only hides the dialog.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDCANCEL);
    dialog.controls.push_back({kListId, Kind::kCustom, "",
                               ZDialogTemplate::At(6, 42, kWidth - 12, kHeight - 70), 0,
                               kListClass});
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CReconnectDecoderDialog::CReconnectDecoderDialog(CDMComm& comm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm) {
    // It pops up over the operator's work: it must never take the keyboard from it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
}

CReconnectDecoderDialog::~CReconnectDecoderDialog() {
    DetachComm(&m_comm);
}

CDMDecoderListBox& CReconnectDecoderDialog::List() const {
    // Valid only once the dialog's controls exist; before that the lookup has no list to return
    // and the dereference would fail.
    return *dynamic_cast<CDMDecoderListBox*>(GetDlgItem(kListId));
}

void CReconnectDecoderDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    AttachComm(&m_comm);
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kHeaderPicture,
                                 kTitleId, CLanguages::CurrentText("lgLabel_Connection_Lost"),
                                 kNoteId, CLanguages::CurrentText("lgLabel_Connection_Lost_Extra"));
    List().Fill(&m_comm, {0, 2}, kLostKind, nullptr, "");
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer->start();
}

void CReconnectDecoderDialog::Poll() {
    // A negative count would turn into a huge number of lost decoders when cast to size_t, so it
    // is raised to zero first.
    const size_t lost = static_cast<size_t>(std::max(0, List().GetItemCount()));
    // Visibility is passed in on every poll because OnCancel hides the dialog without telling the
    // watch.
    switch (m_watch.Poll(lost, isVisible())) {
        case ConnectionLostWatch::Action::kShow: {
            // Whatever had the keyboard keeps it; a modal dialog stays the one the operator
            // answers.
            QWidget* active = QApplication::activeWindow();
            show();
            raise();
            // There is no active window when another application has the focus, and then nothing
            // is given back. Otherwise the earlier window is raised after this one and made active
            // again.
            if (active != nullptr && active != this) {
                active->raise();
                active->activateWindow();
            }
            break;
        }
        case ConnectionLostWatch::Action::kHide:
            hide();
            break;
        case ConnectionLostWatch::Action::kNone:
            break;
    }
}

void CReconnectDecoderDialog::OnOK() {
    // Enter does nothing.
}

void CReconnectDecoderDialog::OnCancel() {
    hide();
}
