/*
 * Fetches the lap-time view of one run into a list and writes the list to a file as soon as its
 * rows are complete. Open puts the list in the waiting state and requests the view; the column
 * callback then picks the columns and the row callback writes the file. Finish stores the outcome
 * and passes it to the done handler. The run id, the file name and the two column options have to
 * be set before Open, because the callbacks read them later.
 */
#include "console/exchange/ExportLaptimes.h"

#include "console/exchange/ExportFileChoice.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/ZListCustomDraw.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Run.h"

#include <utility>

namespace {

// Matched as a part of the column key, so a view may bring any number of section columns.
constexpr const char* kSectionKey = "lgHeader_Sec_";

// The background a mark code of the server's lap cell stands for; 0 for none.
COLORREF MarkBackground(uint32_t mark) {
    // A COLORREF holds blue, green and red from the high byte down: 0x27B154 is red 0x54, green
    // 0xB1, blue 0x27.
    switch (mark) {
        case 3:
            return 0x27B154;
        case 4:
            return 0xC52780;
        case 11:
            return 0xD99117;
        default:
            // Black can't be used as a mark colour, since 0 tells GetItemColors to keep the row's
            // own background.
            return 0;
    }
}

}  // namespace

CExportLaptimes::CExportLaptimes(QWidget* parent) : CRMListCtrl(parent) {}

bool CExportLaptimes::Open() {
    if (GetView() != nullptr) {
        DetachView();
    }
    // Set before the view is requested, so that rows coming during the call already find the list
    // waiting. It also clears the outcome of an earlier attempt.
    m_state = State::kWaiting;
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_runId);
    OpenView(kViewName, false, parameters, 0);
    return GetView() != nullptr;
}

void CExportLaptimes::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    // Everything is hidden first, so what ends up visible is just the keys collected below, shown
    // in that order.
    HideAllColumns();
    const CRun* run = GetComm() != nullptr ? GetComm()->FindRun(m_runId) : nullptr;
    if (run == nullptr || view == nullptr) {
        return;
    }
    std::vector<std::string> keys = {"lgHeader_TimeOfDay", "lgHeader_Lap"};
    if (run->GetType() == 2) {
        keys.push_back("lgHeader_LeadLap");
    }
    keys.insert(keys.end(), {"lgHeader_Laptime", "lgHeader_Speed"});
    if (m_transponderInfo) {
        keys.insert(keys.end(), {"lgHeader_Hits", "lgHeader_Strength", "lgHeader_Noise"});
    }
    if (m_sectionTimes) {
        // Section columns go behind the fixed ones, in the order in which the view has them.
        for (size_t i = 0; i < view->GetColumnCount(); ++i) {
            const std::string& key = view->GetColumn(i)->GetKey();
            if (key.find(kSectionKey) != std::string::npos) {
                keys.push_back(key);
            }
        }
    }
    for (const std::string& key : keys) {
        ShowViewColumn(key);
    }
}

void CExportLaptimes::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    // Only the whole view is complete: rows added before it are a part of it.
    if (m_state != State::kWaiting || kind != kAllRows || view == nullptr || view->IsWaiting()) {
        // Once Finish has left kWaiting, later row changes end here, so one Open writes at most
        // one file.
        return;
    }
    // The run is looked up again because it can have been deleted since Open.
    const ExportSubject run = ExportSubject::Of(GetComm(), m_runId);
    if (!run.found) {
        Finish(State::kRunMissing);
        return;
    }
    const ExportFileChoice choice(ExportFileChoice::kLaptimes);
    Finish(choice.Write(*this, m_fileName, run, "lgHeader_Laptimes_of", "lgLabel_On")
               ? State::kWritten
               : State::kNotWritten);
}

void CExportLaptimes::Finish(State state) {
    // Stored before the handler runs, so a handler that asks GetState sees the new outcome.
    m_state = state;
    if (m_onDone) {
        m_onDone(state);
    }
}

std::string CExportLaptimes::GetRowCaption(int row) const {
    const CVxViewRow* viewRow = GetView() != nullptr && row >= 0
                                    ? GetView()->GetVisibleRow(static_cast<size_t>(row))
                                    : nullptr;
    // The id in cell 0 is unique only together with the run, hence both go into the lookup.
    const CVxViewCell* idCell = viewRow != nullptr ? viewRow->GetCell(0) : nullptr;
    const CBaseCompetitor* competitor = idCell != nullptr && GetComm() != nullptr
                                            ? GetComm()->FindCompetitor(m_runId, idCell->GetDWord())
                                            : nullptr;
    if (competitor == nullptr) {
        return {};
    }
    return competitor->GetNumber() + " - " +
           competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName) + " - " +
           competitor->GetClass();
}

int CExportLaptimes::GetItemColors(ZListCustomDraw& draw) const {
    draw.clrText = 0x000000;
    // Items count from 0: item 0 is white, item 1 grey. A mark colour found below replaces this.
    draw.clrTextBk = draw.item % 2 == 1 ? kOddRowBackground : kEvenRowBackground;
    const CVxViewRow* viewRow = GetView() != nullptr && draw.item >= 0
                                    ? GetView()->GetVisibleRow(static_cast<size_t>(draw.item))
                                    : nullptr;
    const CVxViewCell* cell =
        viewRow != nullptr ? viewRow->GetCell(GetHeaderItemData(draw.subItem)) : nullptr;
    if (const COLORREF mark = cell != nullptr ? MarkBackground(cell->GetStyle()) : 0; mark != 0) {
        draw.clrTextBk = mark;
        draw.clrText = 0xFFFFFF;
    }
    return 0;
}
