/*
 * Shows the reported transponder codes in a list window that can pop up by itself. A report passes
 * through AddTransponders, which looks up competitors, into the model; Refresh then gives the list
 * its row count, and the list reads the cells from the model when it needs them. A change of the
 * current run goes to the model too, and unticks the hide box. The dialog attaches to both comms
 * in OnInitDialog, where m_started is set; until then the report and run handlers update the model
 * but leave the child controls alone.
 */
#include "console/timing/IncompatibleTransponderDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/ListExport.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "core/model/Run.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <iterator>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr const char* kListClass = "IncompatibleTransponderList";

struct ColumnSpec {
    const char* key;
    int format;
    int width;
};

constexpr ColumnSpec kColumns[] = {
    {"lgHeader_Transponder", CUTF8ListCtrl::LVCFMT_RIGHT, 95},
    {"lgHeader_Number", CUTF8ListCtrl::LVCFMT_RIGHT, 65},
    {"lgHeader_Name", CUTF8ListCtrl::LVCFMT_LEFT, 120},
    {"lgHeader_Class", CUTF8ListCtrl::LVCFMT_LEFT, 90},
};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The list shows the model's rows as they are asked for.
class ModelListCtrl : public CZelListCtrl {
public:
    explicit ModelListCtrl(QWidget* parent) : CZelListCtrl(parent) {}
    void SetModel(const IncompatibleList* model) { m_model = model; }

protected:
    // Only a missing model or a negative row is refused here; a row past the end gets an empty
    // text from CellText.
    bool FillItem(ZListItem& item) const override {
        if (m_model == nullptr || item.item < 0) {
            return false;
        }
        item.text = m_model->CellText(static_cast<size_t>(item.item), item.subItem);
        return true;
    }
    // The code serves as the record id because the model holds each code once, whereas a row's
    // index shifts whenever a report comes in on top. Without such a row the id is -1.
    int GetItemRecordID(int row) const override {
        return m_model != nullptr && row >= 0 && static_cast<size_t>(row) < m_model->Rows().size()
                   ? static_cast<int>(m_model->Rows()[static_cast<size_t>(row)].code)
                   : -1;
    }

private:
    const IncompatibleList* m_model = nullptr;
};

}  // namespace

unsigned CIncompatibleTransponderDialog::RegisterTemplate() {
    // The list entry of the template carries the same class name, which ties it to this factory.
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new ModelListCtrl(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgTitle_Incompatible_Transponders";
    dialog.rect = ZDialogTemplate::At(0, 0, 261, 179);
    ZDialogTemplate::Control picture = At(kPictureId, Kind::kCustom, "", 7, 7, 20, 20);
    picture.className = "CZelStatic";
    ZDialogTemplate::Control list = At(kListId, Kind::kCustom, "", 7, 34, 247, 114);
    list.className = kListClass;
    dialog.controls = {
        picture,
        At(kTitleId, Kind::kStatic, "lgLabel_Incompatible_Transponders", 34, 8, 220, 10),
        At(kSubtitleId, Kind::kStatic, "lgLabel_Incompatible_Transponders_Details", 34, 19, 220, 9),
        list,
        At(kHideId, Kind::kCheckBox, "lgButton_Hide_This_Run", 7, 158, 140, 10),
        At(kClearId, Kind::kButton, "lgButton_Clear", 150, 156, 50, 14),
        At(kCloseId, Kind::kButton, "lgButton_Close", 204, 156, 50, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CIncompatibleTransponderDialog::CIncompatibleTransponderDialog(CBaseModule* module,
                                                               CDMComm* decoders, CRMComm* comm,
                                                               QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_module(module), m_decoders(decoders), m_comm(comm) {
    if (auto* list = dynamic_cast<ModelListCtrl*>(GetDlgItem(kListId))) {
        // The list keeps a pointer to the model and no rows of its own, so a change to the model
        // has to be followed by Refresh.
        list->SetModel(&m_model);
    }
}

CIncompatibleTransponderDialog::~CIncompatibleTransponderDialog() {
    // Detaching comes first, so that no report or run change arrives while the window is being
    // taken down.
    CDMCommObserver::DetachComm(m_decoders);
    CRMCommObserver::DetachComm(m_comm);
    // Without OnInitDialog the columns were never inserted and the stored layout never loaded, so
    // there is nothing worth saving over it.
    if (m_started) {
        SaveWindowPlacement(kPlacement);
        List().SaveColumnLayout(kLayout);
    }
}

CZelListCtrl& CIncompatibleTransponderDialog::List() const {
    return *dynamic_cast<CZelListCtrl*>(GetDlgItem(kListId));
}

QCheckBox& CIncompatibleTransponderDialog::HideBox() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kHideId));
}

void CIncompatibleTransponderDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // Set before the rest of the setup because OnCurrentRun, called at the end of this method,
    // touches the hide box only when it is set.
    m_started = true;
    LoadWindowPlacement(kPlacement, true);
    CRMCommObserver::AttachComm(m_comm);
    CDMCommObserver::AttachComm(m_decoders);
    for (size_t column = 0; column < std::size(kColumns); ++column) {
        List().InsertColumnUtf8(static_cast<int>(column), Text(kColumns[column].key),
                                kColumns[column].format, kColumns[column].width);
    }
    // The stored layout applies to columns that exist, so it is loaded after the loop has inserted
    // them.
    List().LoadColumnLayout(kLayout);
    // Qt emits customContextMenuRequested only under this policy.
    List().setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&List(), &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { ShowMenu(at); });
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
        picture->SetPngImage(kPicture);
    }
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kTitleId), &CZelStyleTable::GetBoldFont);
    // The toggled signal also fires when code changes the box, so unticking it in OnCurrentRun
    // comes through here as well.
    QObject::connect(&HideBox(), &QAbstractButton::toggled, this,
                     [this](bool on) { m_model.SetHidden(on); });
    if (auto* clear = dynamic_cast<QAbstractButton*>(GetDlgItem(kClearId))) {
        QObject::connect(clear, &QAbstractButton::clicked, this, [this] {
            m_model.Clear();
            Refresh();
        });
    }
    if (auto* close = dynamic_cast<QAbstractButton*>(GetDlgItem(kCloseId))) {
        // Closing only hides the window: the rows stay, and later reports are still added.
        QObject::connect(close, &QAbstractButton::clicked, this, [this] { hide(); });
    }
    // Takes over the run that is already current, without waiting for the next change.
    if (m_comm != nullptr) {
        OnCurrentRun(m_comm->GetCurrentRun());
    }
}

void CIncompatibleTransponderDialog::OnCurrentRun(CRun* run) {
    // SetRunningRun stands first so that the model learns of the run even before the controls are
    // set up. It returns false for the same run again, which keeps the operator's tick. A null run
    // counts as kNoRun, so the end of a run clears the tick too.
    if (m_model.SetRunningRun(run != nullptr ? run->GetId() : IncompatibleList::kNoRun) &&
        m_started) {
        HideBox().setChecked(false);
    }
}

void CIncompatibleTransponderDialog::OnIncompatibleTransponders(
    const std::vector<uint32_t>& transponders) {
    // The codes are listed whether or not the window may pop up; only the show below depends on a
    // running run and the hide box.
    AddTransponders(transponders);
    if (m_model.ShowsOnReport()) {
        show();
    }
}

void CIncompatibleTransponderDialog::AddTransponders(const std::vector<uint32_t>& codes) {
    CRun* run = m_comm != nullptr && m_model.GetRunningRun() != IncompatibleList::kNoRun
                    ? m_comm->FindRun(m_model.GetRunningRun())
                    : nullptr;
    // Left empty when there is no running run, in which case the model adds the codes with blank
    // competitor cells.
    IncompatibleList::CompetitorOf competitorOf;
    if (run != nullptr) {
        // The run's own competitors are asked first, then those under the run's event id, so a
        // match in the run wins. The lambda holds a plain pointer to the run and is used only
        // within the Add call below.
        competitorOf = [this, run](uint32_t code) -> const CBaseCompetitor* {
            if (CBaseCompetitor* own = m_comm->FindCompetitorByTransponder(run->GetId(), code)) {
                return own;
            }
            return m_comm->FindCompetitorByTransponder(run->GetEventId(), code);
        };
    }
    m_model.Add(codes, competitorOf);
    Refresh();
}

void CIncompatibleTransponderDialog::Refresh() {
    if (!m_started) {
        return;
    }
    const int count = static_cast<int>(m_model.Rows().size());
    // A code that moves to the top leaves the count as it was but shifts the rows above its old
    // place: 7, 5 becomes 5, 7 with two rows before and after. That is why the whole range is
    // redrawn as well.
    List().SetItemCount(count);
    if (count > 0) {
        List().RedrawItems(0, count - 1);
    }
}

void CIncompatibleTransponderDialog::ShowMenu(const QPoint& at) {
    // For a scroll area Qt gives the menu position in the viewport's coordinates, so the viewport
    // has to map it, not the list itself.
    const QPoint global = List().viewport()->mapToGlobal(at);
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kExportCommand, Text("lgMenu_Export")),
        ZMenuItem::Command(kPrintCommand, Text("lgMenu_Print")),
    };
    // The menu's result goes straight to RunMenuCommand, which ignores any value other than its
    // two commands.
    RunMenuCommand(
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()}));
}

void CIncompatibleTransponderDialog::RunMenuCommand(uint32_t command) {
    if (command == kExportCommand) {
        const std::string title = Text("lgTitle_Incompatible_Transponders");
        const std::string moduleName =
            m_module != nullptr ? m_module->GetDisplayText() : std::string();
        ListExport(List()).Export(this, title, title, moduleName, title, title,
                                  Text("lgLabel_Incompatible_Transponders_Details"));
    } else if (command == kPrintCommand) {
        // All rows are selected for the printing and unselected afterwards, so a selection the
        // operator had made is not kept.
        List().SelectAll(true);
        ListPrinter::Print(List(), this);
        List().SelectAll(false);
    }
}
