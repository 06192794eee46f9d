/*
 * Collects loop triggers from the decoder connection and shows them in a list that fills the
 * window. OnInitDialog attaches the window as an observer and adds the columns; from then on
 * OnLoopTrigger turns each trigger into a row of m_rows, and the inner list reads its cells from
 * the same m_rows when it draws. The right-click menu exports or prints that list. The destructor
 * detaches and saves the column layout.
 */
#include "console/timing/LoopTriggerMessageDialog.h"

#include "console/ui/ListExport.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/ConversionHelper.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QResizeEvent>

namespace {

// The passing-time decimals among the console's default time decimals.
constexpr size_t kPassingTimeDecimals = 1;

struct ColumnSpec {
    const char* captionKey;  // null: "#"
    int format;
};

// The index is the LoopTriggerList::Column value, as the list passes its column number straight to
// CellText; a reordering must be made in both places.
constexpr ColumnSpec kColumns[LoopTriggerList::kColumns] = {
    {nullptr, CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_ID", CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgHeader_TOD", CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_Strength", CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_Temperature", CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_UTCTime", CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_Date", CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgHeader_Timeline", CUTF8ListCtrl::LVCFMT_LEFT},
};
constexpr int kColumnWidth = 100;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// The list shows the window's rows as they are asked for.
class CLoopTriggerMessageDialog::ListCtrl : public CZelListCtrl {
public:
    ListCtrl(const LoopTriggerList& rows, QWidget* parent) : CZelListCtrl(parent), m_rows(rows) {}

protected:
    bool FillItem(ZListItem& item) const override {
        if (item.item < 0) {
            return false;
        }
        item.text = m_rows.CellText(static_cast<size_t>(item.item), item.subItem);
        return true;
    }

private:
    // Refers to the dialog's own rows, so an added row needs no copying, only a new count or a
    // redraw.
    const LoopTriggerList& m_rows;
};

// Called while the base class is being initialised, so that the template is registered before
// CZelDialog is constructed with its id. Each new window registers it again.
unsigned CLoopTriggerMessageDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 400, 200);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CLoopTriggerMessageDialog::CLoopTriggerMessageDialog(CDMComm* decoders,
                                                     CBaseDataCommInterface* store, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_decoders(decoders),
      m_store(store),
      m_list(new ListCtrl(m_rows, this)) {
    // Makes the dialog a plain child widget within its parent instead of a window of its own.
    setWindowFlags(Qt::Widget);
    SetControlId(m_list, kListId);
    m_list->setGeometry(0, 0, width(), height());
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_list, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { ShowMenu(at); });
}

CLoopTriggerMessageDialog::~CLoopTriggerMessageDialog() {
    // Detached first, so that no trigger arrives while the window is being taken down.
    CDMCommObserver::DetachComm(m_decoders);
    // Without OnInitDialog the list has no columns, and saving would replace the operator's layout
    // with an empty one. The list still exists here: as a child widget it is deleted later, by the
    // QWidget destructor.
    if (m_started) {
        m_list->SaveColumnLayout(kLayout);
    }
}

void CLoopTriggerMessageDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_started = true;
    // Attached here and not in the constructor, so triggers are collected only once the window has
    // been initialised.
    CDMCommObserver::AttachComm(m_decoders);
    for (size_t column = 0; column < LoopTriggerList::kColumns; ++column) {
        const ColumnSpec& spec = kColumns[column];
        m_list->InsertColumnUtf8(static_cast<int>(column),
                                 spec.captionKey != nullptr ? Text(spec.captionKey) : "#",
                                 spec.format, kColumnWidth);
    }
    // Loaded after the columns are inserted, since the layout applies to existing columns.
    m_list->LoadColumnLayout(kLayout);
}

std::string CLoopTriggerMessageDialog::TimelineName(uint32_t timelineId) const {
    if (m_event == nullptr || m_store == nullptr) {
        return {};
    }
    // Goes from the event to its track and from there to the timeline. A cast of null gives null,
    // so a track that is not found ends in an empty name just as an unknown timeline does.
    const auto* track = dynamic_cast<const CTrack*>(m_store->FindTrack(m_event->GetTrackId()));
    const CTimeline* timeline = track != nullptr ? track->FindTimeline(timelineId) : nullptr;
    return timeline != nullptr ? timeline->GetName() : std::string();
}

void CLoopTriggerMessageDialog::OnLoopTrigger(CDMLoopTrigger* trigger) {
    if (trigger == nullptr) {
        return;
    }
    const size_t before = m_rows.Size();
    // The units, the decimals and the timeline's name are those in force at arrival. The lookup
    // function is used only during MakeRow, so its capture of this does not outlive the call.
    m_rows.Add(LoopTriggerList::MakeRow(
        *trigger, [this](uint32_t id) { return TimelineName(id); }, CConversionHelper::Instance(),
        static_cast<unsigned>(GetDefaultTimeDecimals(kPassingTimeDecimals))));
    const int count = static_cast<int>(m_rows.Size());
    // An unchanged size means the list was full at 10,000 and dropped its oldest row: every row
    // moved up by one, so all are redrawn. Otherwise the new count is enough. There is at least
    // one row here, so count - 1 is a valid row.
    if (m_rows.Size() == before) {
        m_list->RedrawItems(0, count - 1);
    } else {
        m_list->SetItemCount(count);
    }
}

void CLoopTriggerMessageDialog::ShowMenu(const QPoint& at) {
    const QPoint global = m_list->viewport()->mapToGlobal(at);
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kExportCommand, Text("lgMenu_Export")),
        ZMenuItem::Command(kPrintCommand, Text("lgMenu_Print")),
    };
    RunMenuCommand(
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()}));
}

// Also receives the result of a menu closed without a choice; a value that is neither command does
// nothing.
void CLoopTriggerMessageDialog::RunMenuCommand(uint32_t command) {
    if (command == kExportCommand) {
        const std::string title = Text("lgLabel_Loop_Triggers");
        // The sub-heading is the window's own title: the incompatible transponders' text the
        // list would otherwise carry says nothing about track sensors.
        ListExport(*m_list).Export(this, title, title, {}, title, title, title);
    } else if (command == kPrintCommand) {
        ListPrinter::Print(*m_list, this);
    }
}

void CLoopTriggerMessageDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    const QPoint at = m_list->pos();
    // Keeps the list's corner where it is, with the same margin left and right and none at the
    // bottom: at 5, 10 in a window of 400 by 200 it would become 390 by 190. At 0, 0, where the
    // constructor puts it, it fills the window.
    m_list->setGeometry(at.x(), at.y(), event->size().width() - 2 * at.x(),
                        event->size().height() - at.y());
}
