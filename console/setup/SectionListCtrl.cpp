/*
 * Shows a track's sections as a list that keeps only their ids, one per row. FillItem looks the
 * section up in the track each time a cell is needed, so a repaint is enough to show changed
 * values. Commands from the menu or a double-click all pass through RunCommand, which opens the
 * section dialog, deletes or prints. They leave the rows as they are: SetTrack, AddSection,
 * Resort, RemoveSection and Clear are what change the ids, and each ends in Refresh.
 */
#include "console/setup/SectionListCtrl.h"

#include "console/setup/SectionDialog.h"
#include "console/setup/SectionModel.h"
#include "console/setup/TimelineModel.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZListItem.h"
#include "core/foundation/Languages.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZServices.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// One column: the language key of its heading, its width and its alignment.
struct ColumnSpec {
    const char* key;
    int width;
    int format;
};

// Widths in pixels for the English texts.
constexpr ColumnSpec kColumns[] = {
    {"lgLabel_Short", 60, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Name", 120, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Entry", 110, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Exit", 110, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Length", 70, CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgLabel_Timeout", 70, CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgLabel_Speedtrap", 75, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Type", 190, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Order", 50, CUTF8ListCtrl::LVCFMT_RIGHT},
};
// Catches a column added in only one place. The order is not checked: a row's position in the
// table is the number FillItem receives as subItem, so it must match the Column enum.
static_assert(std::size(kColumns) == CSectionListCtrl::kColumnCount);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Gives null without a track or when the section is gone, which callers must expect. The cast
// relies on the track holding only CSection objects in this list.
CSection* FindSection(CTrack* track, uint8_t id) {
    if (track == nullptr) {
        return nullptr;
    }
    auto& sections = track->GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        if (sections.GetAt(i)->GetId() == id) {
            return static_cast<CSection*>(sections.GetAt(i));
        }
    }
    return nullptr;
}

}  // namespace

CSectionListCtrl::CSectionListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    // Edit calls the runner without testing it, so it must never be empty; an empty std::function
    // would throw.
    m_runDialog = [](CSectionDialog& dialog) { return dialog.DoModal(); };
}

CSectionListCtrl::~CSectionListCtrl() = default;

// Meant to be called once: a second call would insert the columns again and connect the menu
// signal twice, opening the menu two times for each click.
void CSectionListCtrl::Init(CData* data, bool readOnly) {
    m_data = data;
    m_readOnly = readOnly;
    std::vector<int> widths;
    for (size_t column = 0; column < std::size(kColumns); ++column) {
        InsertColumnUtf8(static_cast<int>(column), Text(kColumns[column].key),
                         kColumns[column].format, kColumns[column].width);
        widths.push_back(kColumns[column].width);
    }
    // The track setup dialog gives the list less room than these widths ask for.
    KeepColumnsInWidth(std::move(widths));
    // With this policy Qt emits the signal below instead of calling the widget's own context menu
    // handler.
    setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(this, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { ShowMenu(at); });
}

void CSectionListCtrl::SetTrack(CTrack* track) {
    m_track = track;
    m_ids.clear();
    // The unit factor is kept for the length column. If the track's unit changes, SetTrack has to
    // be called again. 0 is harmless without a track, as there are no rows to format.
    m_factor = track != nullptr ? TimelineModel::UnitFactor(track) : 0;
    if (track != nullptr) {
        auto& sections = track->GetSections();
        for (size_t i = 0; i < sections.GetCount(); ++i) {
            m_ids.push_back(sections.GetAt(i)->GetId());
        }
    }
    Refresh();
}

// Sections that are gone count as order 255 and move to the end; equal orders keep their present
// sequence. Rows with the orders 2, gone and 0 become 0, 2, gone.
void CSectionListCtrl::Sort() {
    std::stable_sort(m_ids.begin(), m_ids.end(), [this](uint8_t a, uint8_t b) {
        const CSection* first = FindSection(m_track, a);
        const CSection* second = FindSection(m_track, b);
        return (first != nullptr ? first->GetOrder() : 255) <
               (second != nullptr ? second->GetOrder() : 255);
    });
}

// An id already listed is not added twice, but the list is still sorted and repainted, so a
// repeated call acts like Resort.
void CSectionListCtrl::AddSection(uint8_t sectionId) {
    if (std::find(m_ids.begin(), m_ids.end(), sectionId) == m_ids.end()) {
        m_ids.push_back(sectionId);
    }
    Sort();
    Refresh();
}

void CSectionListCtrl::Resort() {
    Sort();
    Refresh();
}

// An id that is not listed changes nothing. No sorting is needed, since taking out a row keeps the
// others in order.
void CSectionListCtrl::RemoveSection(uint8_t sectionId) {
    m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), sectionId), m_ids.end());
    Refresh();
}

// Dropping the track also disables the add and print commands until SetTrack is called with
// another one.
void CSectionListCtrl::Clear() {
    m_track = nullptr;
    m_ids.clear();
    Refresh();
}

void CSectionListCtrl::Refresh() {
    const int count = static_cast<int>(m_ids.size());
    SetItemCount(count);
    // An empty list has no last row; the range would run from 0 to -1.
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

// Returns false only for a row outside the list. A section that has gone gives empty cells and
// true, so its row stays blank until RemoveSection takes it out.
bool CSectionListCtrl::FillItem(ZListItem& item) const {
    if (item.item < 0 || static_cast<size_t>(item.item) >= m_ids.size()) {
        return false;
    }
    const CSection* section = FindSection(m_track, m_ids[static_cast<size_t>(item.item)]);
    if (section == nullptr) {
        item.text.clear();
        return true;
    }
    char text[64];
    switch (item.subItem) {
        case kShort:
            item.text = section->GetShortName();
            break;
        case kName:
            item.text = section->GetName();
            break;
        case kEntry:
            item.text = section->GetEntryTimeline() != nullptr
                            ? section->GetEntryTimeline()->GetDisplayName(false)
                            : std::string();
            break;
        case kExit:
            item.text = section->GetExitTimeline() != nullptr
                            ? section->GetExitTimeline()->GetDisplayName(false)
                            : std::string();
            break;
        case kLength:
            item.text = SectionModel::LengthText(section->GetLength(), m_factor);
            break;
        case kTimeout:
            item.text = SectionModel::TimeoutCell(section->GetStopTimeout());
            break;
        case kSpeedtrap:
            // Says yes only for sections showing speed alone; one that shows time and speed has a
            // different flag and leaves the cell empty.
            item.text = section->HasFlag(CBaseSection::kShowSpeed) ? Text("lgLabel_Yes") : "";
            break;
        case kType:
            // A section can carry both flags, as the dialog sets them separately. Best lap then
            // wins and the pit type is not shown.
            item.text = section->HasFlag(CBaseSection::kBestLap)    ? Text("lgCombo_BestSection")
                        : section->HasFlag(CBaseSection::kPitInOut) ? Text("lgCombo_PitSection")
                                                                    : std::string();
            break;
        case kOrder:
            // Orders are stored from 0 and shown from 1, so order 0 reads "1".
            std::snprintf(text, sizeof text, "%d", section->GetOrder() + 1);
            item.text = text;
            break;
        default:
            item.text.clear();
    }
    return true;
}

// Several selected rows count as none, so editing and deleting work on exactly one section.
int CSectionListCtrl::SelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.size() == 1 ? rows.front() : -1;
}

// The runner's result is not needed: on OK the dialog has already sent the change through
// SectionModel.
void CSectionListCtrl::Edit(uint32_t sectionId) {
    CSectionDialog dialog(this);
    dialog.SetData(m_data, m_track, sectionId, m_readOnly);
    m_runDialog(dialog);
}

bool CSectionListCtrl::RunCommand(uint32_t command) {
    const int row = SelectedRow();
    // The row is checked against the ids again and the section looked up afresh, because either
    // may have changed while the menu was open.
    const CSection* section = row >= 0 && static_cast<size_t>(row) < m_ids.size()
                                  ? FindSection(m_track, m_ids[static_cast<size_t>(row)])
                                  : nullptr;
    switch (command) {
        case kAdd:
            if (m_track == nullptr || m_readOnly) {
                return false;
            }
            Edit(SectionModel::kNewSection);
            return true;
        // Allowed when read-only too: the dialog then opens for viewing with OK disabled.
        case kEdit:
            if (section == nullptr) {
                return false;
            }
            Edit(section->GetId());
            return true;
        case kDelete:
            if (section == nullptr || m_readOnly) {
                return false;
            }
            // m_track cannot be null here, since the section was found through it.
            m_track->DeleteSection(*section);
            return true;
        case kPrint:
            if (m_track == nullptr) {
                return false;
            }
            ListPrinter::Print(*this, this);
            return true;
        default:
            return false;
    }
}

void CSectionListCtrl::ShowMenu(const QPoint& at) {
    const QModelIndex hit = indexAt(at);
    // A click on a row makes it the only selection, so the command that follows applies to the row
    // under the pointer.
    if (hit.isValid()) {
        SelectAll(false);
        SetRowSelected(hit.row(), true);
    }
    const bool onRow = hit.isValid();
    std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kAdd, Text("lgMenu_Add_Section")),
        ZMenuItem::Command(kEdit, Text("lgMenu_Edit_Section")),
        ZMenuItem::Command(kDelete, Text("lgMenu_Delete_Section")),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kPrint, Text("lgMenu_Print_Sections")),
    };
    // The positions count the separator, which is item 3, so print is item 4. Adding or moving an
    // entry means changing these numbers.
    items[0].enabled = m_track != nullptr && !m_readOnly;
    items[1].enabled = onRow;
    items[2].enabled = onRow && !m_readOnly;
    items[4].enabled = m_track != nullptr;
    const QPoint global = viewport()->mapToGlobal(at);
    const uint32_t chosen =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()});
    // 0 stands for a menu closed without a choice, so no command may use that id.
    if (chosen != 0) {
        RunCommand(chosen);
    }
}

// A double-click on a row selects it and opens the dialog without passing the event on; elsewhere
// the base class handles it.
void CSectionListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid()) {
        SelectAll(false);
        SetRowSelected(hit.row(), true);
        RunCommand(kEdit);
        return;
    }
    CZelListCtrl::mouseDoubleClickEvent(event);
}
