/*
 * Builds the dialog from the shared header template, adding a decoder list and two buttons, and
 * lays the controls out again whenever the window is resized. The constructor registers the
 * template before the base class uses it. OnInitDialog then fills the header, attaches the list to
 * the decoder connection and wires the "not in list" button, whose click ends in OnCommand.
 */
#include "console/setup/ConnectDecodersDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/decoders/DMDecoderListCtrl.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResourcePixmap.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "CDMDecoderListCtrl";
constexpr int kWidth = 360;
constexpr int kHeight = 200;
constexpr auto At = &ZDialogTemplate::ControlAt;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CConnectDecodersDialog::RegisterTemplate() {
    // The template refers to the list by class name alone, so this function, which creates the
    // control for that name, is registered along with it.
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CDMDecoderListCtrl(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Connect_Decoders",
                                   kWidth, kHeight, kPictureId, kTitleId, kNoteId);
    // No OK or Cancel buttons: Enter and Escape only hide the dialog.
    std::erase_if(dialog.controls, [](const ZDialogTemplate::Control& c) {
        return c.id == IDOK || c.id == IDCANCEL;
    });
    // The shared template gives its band and separator ids of its own. They are renumbered here
    // because SetHeader and resizeEvent look them up under this dialog's ids.
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == HeaderDialogTemplate::kBandId) {
            control.id = kBandId;
        } else if (control.id == HeaderDialogTemplate::kSeparatorId) {
            control.id = kLineId;
        }
    }
    // With a template of 360 by 200, the list begins at 6, 42 and measures 348 by 128. It ends at
    // 170, ten units above the buttons' top at 180.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(6, 42, kWidth - 12, kHeight - 72), 0,
             kListClass},
            At(kNotInListId, Kind::kButton, "lgButton_Not_In_List", 6, kHeight - 20, 130, 14),
            At(kRefreshId, Kind::kButton, "lgButton_Refresh", kWidth - 60, kHeight - 20, 54, 14),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CConnectDecodersDialog::CConnectDecodersDialog(CDMComm& comm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm) {
    setModal(false);
}

CConnectDecodersDialog::~CConnectDecodersDialog() = default;

// Call it only once the dialog's controls exist: the result of the lookup is dereferenced as it
// is.
CDMDecoderListCtrl& CConnectDecodersDialog::List() const {
    return *dynamic_cast<CDMDecoderListCtrl*>(GetDlgItem(kListId));
}

void CConnectDecodersDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kBandId, kPictureId, kHeaderPicture, kTitleId,
                                 Text("lgTitle_Connect_Decoders"), kNoteId,
                                 Text("lgLabel_Connect_Decoders_Note"));
    // When the resource does not load, the window simply keeps the icon it had.
    if (QPixmap icon; LoadResourcePixmap(kSmallIcon, icon)) {
        setWindowIcon(QIcon(icon));
    }
    List().Attach(&m_comm, kConnectKind, false);
    if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(kNotInListId))) {
        // The click goes through OnCommand, so that it and a command carrying the same id take one
        // path.
        connect(button, &QAbstractButton::clicked, this, [this] { OnCommand(kNotInListId); });
    }
    // The server does not serve the search for decoders: shown, never sent.
    if (QWidget* refresh = GetDlgItem(kRefreshId)) {
        refresh->setEnabled(false);
    }
}

bool CConnectDecodersDialog::OnCommand(uint32_t id) {
    if (id == kNotInListId) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Click_On_Timeline_In_Overview"),
                                     Text("lgTitle_Decoder_Not_In_List"),
                                     MB_OK | MB_ICONINFORMATION);
        return true;
    }
    return CZelDialog::OnCommand(id);
}

void CConnectDecodersDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    QWidget* refresh = GetDlgItem(kRefreshId);
    QWidget* notInList = GetDlgItem(kNotInListId);
    QWidget* list = GetDlgItem(kListId);
    // If one of the three is missing, nothing is laid out, the header included.
    if (refresh == nullptr || notInList == nullptr || list == nullptr) {
        return;
    }
    const int w = width();
    const int h = height();
    refresh->move(w - kEdgeMargin - refresh->width(), h - kEdgeMargin - refresh->height());
    notInList->move(notInList->x(), h - kEdgeMargin - notInList->height());
    // The buttons are placed first because the higher of them bounds the list. In a window 300
    // high with buttons 20 high, both tops lie at 300 - 5 - 20 = 275; a list starting at 60 then
    // gets 275 - 10 - 60 = 205 pixels.
    const int buttonsTop = std::min(refresh->y(), notInList->y());
    // Subtracting the list's x twice repeats its left margin on the right. The lower bound of zero
    // keeps a very small window from producing a negative size.
    list->setGeometry(list->x(), list->y(), std::max(0, w - 2 * list->x()),
                      std::max(0, buttonsTop - kListGap - list->y()));
    for (const int id : {kBandId, kLineId}) {
        if (QWidget* band = GetDlgItem(id)) {
            band->setGeometry(0, band->y(), w, band->height());
        }
    }
    if (QWidget* note = GetDlgItem(kNoteId)) {
        note->resize(std::max(0, w - note->x()), note->height());
    }
}

void CConnectDecodersDialog::OnOK() {
    hide();
}

void CConnectDecodersDialog::OnCancel() {
    hide();
}
