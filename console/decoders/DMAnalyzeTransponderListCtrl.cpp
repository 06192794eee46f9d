/*
 * Shows a table of signal cells whose contents come from SignalMatrixModel, while the control
 * supplies the columns, the timer and the drawing. Passings go into the model, which decides
 * whether the refresh timer is started; when it fires, Refresh ticks the model and redraws the
 * rows on screen. Cell text and colours are fetched from the model through FillItem and
 * GetItemColors. The track drives the columns: setting it, changing its timelines or destroying it
 * leads to RebuildColumns, which also tells the model which timelines the columns stand for.
 */
#include "console/decoders/DMAnalyzeTransponderListCtrl.h"

#include "console/ui/ListExport.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZProfile.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>

namespace {

const char* const kSection = "TimelineManager";

// The scale's own values serve as the fallback of each lookup, so a missing entry, or no profile
// at all, leaves the default in place.
SignalScale ScaleFromProfile() {
    SignalScale scale;
    if (ZProfile* profile = ZProfile::Current()) {
        scale.strengthLow = profile->GetProfileInt(kSection, "MinStrength", scale.strengthLow);
        scale.strengthHigh = profile->GetProfileInt(kSection, "MaxStrength", scale.strengthHigh);
        scale.hitsLow = profile->GetProfileInt(kSection, "MinHits", scale.hitsLow);
        scale.hitsHigh = profile->GetProfileInt(kSection, "MaxHits", scale.hitsHigh);
    }
    return scale;
}

}  // namespace

CDMAnalyzeTransponderListCtrl::CDMAnalyzeTransponderListCtrl(QWidget* parent)
    : CZelListCtrl(parent) {}

CDMAnalyzeTransponderListCtrl::~CDMAnalyzeTransponderListCtrl() {
    KillTimer(kRefreshTimer);
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
}

// The old client is let go before m_comm is overwritten, as its pointer is needed for that. The
// profile is read here alone, so a changed scale takes effect at the next Attach.
void CDMAnalyzeTransponderListCtrl::Attach(CDMComm* comm, CData* data) {
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    m_comm = comm;
    m_data = data;
    m_model.SetScale(ScaleFromProfile());
    RebuildColumns();
    AttachComm(comm);
}

void CDMAnalyzeTransponderListCtrl::SetTrack(CBaseTrack* track) {
    if (m_track != nullptr) {
        // The base is named because this class's own Attach, which takes a client, hides the
        // observer's; Detach is written the same way.
        CTimelinesObserver::Detach(m_track);
    }
    m_track = track;
    if (track != nullptr) {
        CTimelinesObserver::Attach(track);
    }
    RebuildColumns();
}

void CDMAnalyzeTransponderListCtrl::RebuildColumns() {
    // The label columns, then one column per timeline of the track in its order.
    DeleteAllColumns();
    AddColumn(0, "#", "#", "", LVCFMT_LEFT, 30, true);
    AddColumn(1, LanguageText("lgLabel_Name"), "lgLabel_Name", "", LVCFMT_LEFT, 85, true);
    AddColumn(2, LanguageText("lgLabel_Transponder"), "lgLabel_Transponder", "", LVCFMT_RIGHT, 90,
              true);
    std::vector<uint32_t> ids;
    if (m_track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            const CBaseTimeline* timeline = timelines.GetAt(i);
            if (timeline == nullptr) {
                continue;
            }
            // The column number comes from the ids gathered so far, not from i, so a skipped null
            // leaves no gap: timelines A, null, B get kFirstTimelineColumn + 0 and + 1.
            AddColumn(SignalMatrixModel::kFirstTimelineColumn + static_cast<int>(ids.size()),
                      timeline->GetShortName(), timeline->GetShortName(), "", LVCFMT_CENTER,
                      kTimelineColumnWidth, true);
            ids.push_back(timeline->GetId());
        }
    }
    // The ids must stand in the order in which the columns were added, since position n here
    // belongs to column kFirstTimelineColumn + n.
    m_model.SetTimelineColumns(std::move(ids));
    // The columns follow the track, not a saved set: all of them are shown.
    for (const CZelHeaderColumn* column : Columns().GetColumns()) {
        ShowColumn(column->m_id);
    }
    RedrawItems(0, GetItemCount() - 1);
}

void CDMAnalyzeTransponderListCtrl::OnTimelinesChanged(int32_t /*kind*/,
                                                       CBaseTimeline* /*timeline*/,
                                                       int64_t /*requestNumber*/,
                                                       CTimelinesSubject* /*subject*/) {
    // Any change lays the columns out again from the track's timelines in their order: a
    // removed timeline loses its column, a moved one takes its new place.
    RebuildColumns();
}

void CDMAnalyzeTransponderListCtrl::OnSubjectDestroyed(CTimelinesSubject* subject) {
    if (m_track != nullptr && subject == static_cast<CTimelinesSubject*>(m_track)) {
        // Cleared before the rebuild, which would otherwise read timelines from a track that is
        // being destroyed. There is no Detach here, as the subject itself is going.
        m_track = nullptr;
        RebuildColumns();
    }
}

void CDMAnalyzeTransponderListCtrl::SetMode(SignalMode mode) {
    m_model.SetMode(mode);
    ShowRows();
}

void CDMAnalyzeTransponderListCtrl::Clear() {
    m_model.Clear();
    SetItemCount(0);
}

void CDMAnalyzeTransponderListCtrl::OnPassings(const std::vector<CBasePassing>& passings) {
    // The model's answer guards the timer: setting it anew at each arrival could put the refresh
    // off for as long as passings keep coming.
    if (m_model.AddPassings(passings)) {
        SetTimer(kRefreshTimer, SignalMatrixModel::kRefreshMs);
    }
}

void CDMAnalyzeTransponderListCtrl::OnTimer(uint32_t id) {
    if (id != kRefreshTimer) {
        CZelListCtrl::OnTimer(id);
        return;
    }
    Refresh();
}

void CDMAnalyzeTransponderListCtrl::Refresh() {
    // Stopping the timer first makes it fire once per start. It also cancels a pending refresh
    // when Refresh is called directly.
    KillTimer(kRefreshTimer);
    m_model.Tick();
    ShowRows();
}

void CDMAnalyzeTransponderListCtrl::ShowRows() {
    // The count goes first so that the list knows its new length before the visible range is
    // redrawn.
    SetItemCount(m_model.RowCount());
    RedrawItems(GetTopIndex(), GetTopIndex() + GetCountPerPage());
}

bool CDMAnalyzeTransponderListCtrl::FillItem(ZListItem& item) const {
    // The header's data for the sub-item, not the sub-item number itself, tells the model which
    // column is meant. GetItemColors uses the same key, so text and colours belong to the same
    // cell.
    item.text = m_model.CellText(item.item, GetHeaderItemData(item.subItem));
    return true;
}

int CDMAnalyzeTransponderListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const SignalMatrixModel::Colors colors =
        m_model.CellColors(draw.item, GetHeaderItemData(draw.subItem));
    draw.clrText = colors.text;
    draw.clrTextBk = colors.background;
    return 0;
}

bool CDMAnalyzeTransponderListCtrl::OnCommand(uint32_t id) {
    // Export is handled here because it needs the list itself. Other commands go to the model, and
    // those it does not take fall through to the base class.
    if (id == SignalMatrixModel::kExport) {
        ListExport(*this).Export(this, "", "", "", "", "", "");
        return true;
    }
    if (m_model.RunCommand(id)) {
        ShowRows();
        return true;
    }
    return CZelListCtrl::OnCommand(id);
}

void CDMAnalyzeTransponderListCtrl::ShowContextMenu(ZPoint point) {
    // A result of 0 means that nothing was chosen, so no command runs.
    if (const uint32_t command =
            ZServices::MenuRunner().TrackPopupMenu(this, m_model.ContextMenu(), point)) {
        OnCommand(command);
    }
}

void CDMAnalyzeTransponderListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu({event->globalPos().x(), event->globalPos().y()});
}
