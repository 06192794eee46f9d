/*
 * Lists the competitors of one event or run, narrowed by optional key and class filters, and keeps
 * the rows up to date. DefineColumns finds the source, reads the filters, attaches to the source
 * and to the store's transponder translations, and makes a row for each competitor that IsShown
 * accepts. Competitor changes are then worked through from the container's removed or changed
 * list, without a full rebuild. Translation changes refill only the rows whose transponders they
 * concern. Both paths collect rows in m_pending and send them at the end.
 */
#include "server/views/CompetitorView.h"

#include "core/foundation/TextFunctions.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/CompetitorContainer.h"
#include "server/views/CompetitorViewRow.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace {

constexpr uint32_t kRunBit = 0x40000000;
// Keeps the low 29 bits, so 0x20000005 becomes 5.
constexpr uint32_t kTransponderNumberMask = 0x1FFFFFFF;

// The decimal number at the start of the piece; 0 when it does not start with one.
int32_t PieceNumber(const std::string& piece) {
    int32_t value = 0;
    const char* first = piece.data();
    // from_chars does not skip blanks itself, so " 42" would otherwise read as 0.
    while (first != piece.data() + piece.size() && *first == ' ') {
        ++first;
    }
    // Reading stops at the first character that is no digit, so "42x" gives 42. Without digits, or
    // with a number too large for 32 bits, the value stays 0. A minus sign is accepted, a plus
    // sign is not.
    std::from_chars(first, piece.data() + piece.size(), value);
    return value;
}

}  // namespace

CCompetitorView::CCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CCompetitorView::~CCompetitorView() = default;

bool CCompetitorView::DefineColumns() {
    CBaseDataCommInterface* data = GetData();
    if (data == nullptr || !GetParameters().GetLong("UniqueID", m_sourceId)) {
        return false;
    }
    const auto source = static_cast<uint32_t>(m_sourceId);
    if (m_sourceId < 0) {
        m_event = data->FindEvent(source);
    } else if ((source & kRunBit) != 0) {
        m_run = data->FindRun(source);
    }
    if (m_event == nullptr && m_run == nullptr) {
        return false;
    }
    // The casts give both branches the one type that the conditional expression needs.
    CCompetitorsObserver::Attach(m_event != nullptr ? static_cast<CCompetitorsSubject*>(m_event)
                                                    : static_cast<CCompetitorsSubject*>(m_run));
    std::string filter;
    if (GetParameters().GetString("FilterCompetitors", filter) && !filter.empty()) {
        // The flag is kept apart from the list: with the filter on and no keys read, no competitor
        // passes.
        m_idFilterOn = true;
        bool done = false;
        while (true) {
            const std::string piece = ExtractToken(filter, ',', done);
            // The end flag is tested before the piece is used, so a piece that comes back together
            // with it is not added.
            if (done) {
                break;
            }
            m_idList.push_back(PieceNumber(piece));
        }
    }
    GetParameters().GetString("FilterClass", m_classFilter);
    CTxTranslationsObserver::Attach(data);
    AddCompetitorColumnGroup(source != CCompetitorViewRow::kCompetitorDatabase);

    // A source without a container still makes a valid view, only without rows.
    if (CCompetitorContainer* container = GetContainer()) {
        auto& competitors = container->GetCompetitors();
        for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr; c = competitors.GetNext()) {
            if (IsShown(*c)) {
                MakeRow(*c);
            }
        }
    }
    m_defined = true;
    return true;
}

CCompetitorContainer* CCompetitorView::GetContainer() const {
    if (m_event != nullptr) {
        return m_event->GetCompetitors();
    }
    return m_run != nullptr ? m_run->GetCompetitors() : nullptr;
}

// A competitor has to pass every test; an empty class filter lets all classes through. Ids are
// compared as signed numbers, as PieceNumber reads them, so id 0x80000001 matches the filter text
// -2147483647. Class placeholders are not listed, even when the key filter names them.
bool CCompetitorView::IsShown(const CBaseCompetitor& competitor) const {
    if (m_idFilterOn && std::find(m_idList.begin(), m_idList.end(),
                                  static_cast<int32_t>(competitor.GetId())) == m_idList.end()) {
        return false;
    }
    if (!m_classFilter.empty() && competitor.GetClass() != m_classFilter) {
        return false;
    }
    return competitor.GetLastName() != kClassPlaceholder;
}

CBaseViewRow* CCompetitorView::MakeRow(const CBaseCompetitor& competitor) {
    auto row = std::make_unique<CCompetitorViewRow>(GetParameters(), &competitor,
                                                    static_cast<uint32_t>(m_sourceId));
    // Filled before it joins the view, so the view does not hold a row without cells.
    row->FillCells(GetData());
    return AddRow(std::move(row));
}

// Only the removed kind is told apart. For any other kind, whether a row is added, modified or
// removed follows from what the view holds and what the filters say now.
void CCompetitorView::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                                           int64_t /*requestNumber*/) {
    CCompetitorContainer* container = GetContainer();
    if (!m_defined || container == nullptr) {
        return;
    }
    if (kind == kKindRemoved) {
        CObjectVector<CBaseCompetitor>& removed = container->GetRemoved();
        for (size_t i = 0; i < removed.GetCount(); ++i) {
            const CBaseCompetitor* competitor = removed.GetAt(i);
            // A competitor the filters kept out has no row, so there is nothing to remove.
            if (CBaseViewRow* row = competitor != nullptr ? FindRow(competitor->GetId()) : nullptr) {
                m_pending.Removed(*this, row);
            }
        }
    } else {
        CObjectVector<CBaseCompetitor>& changed = container->GetChanged();
        for (size_t i = 0; i < changed.GetCount(); ++i) {
            const CBaseCompetitor* competitor = changed.GetAt(i);
            if (competitor == nullptr) {
                continue;
            }
            CBaseViewRow* row = FindRow(competitor->GetId());
            const bool shown = IsShown(*competitor);
            // With class filter A, a competitor moved from A to B has a row but is no longer
            // shown, so its row is removed; moved back, it has none and gets a new one. With
            // neither a row nor a pass, nothing happens.
            if (row != nullptr && shown) {
                row->FillCells(GetData());
                m_pending.Modified(row);
            } else if (row != nullptr) {
                m_pending.Removed(*this, row);
            } else if (shown) {
                m_pending.Added(MakeRow(*competitor));
            }
        }
    }
    m_pending.Send(*this, {kKindAdded, kKindModified, kKindRemoved});
}

// The competitors themselves have not changed, so the filters are not asked again; only the cells
// of rows that carry the transponder are written anew.
void CCompetitorView::OnTxTranslationsChanged(int32_t /*kind*/, CBaseTxTranslation* translation,
                                              int64_t /*requestNumber*/) {
    CCompetitorContainer* container = GetContainer();
    if (!m_defined || container == nullptr || translation == nullptr) {
        return;
    }
    const uint32_t number = translation->GetId() & kTransponderNumberMask;
    auto& competitors = container->GetCompetitors();
    for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr; c = competitors.GetNext()) {
        CBaseViewRow* row = FindRow(c->GetId());
        if (row == nullptr) {
            continue;
        }
        for (size_t i = 0; i < c->GetTransponders().size(); ++i) {
            // The translation's id was masked above, while the competitor's number is compared as
            // it stands.
            if (c->GetTransponderAt(i) == number) {
                row->FillCells(GetData());
                m_pending.Modified(row);
                // One match is enough: a competitor carrying the number twice is refilled and
                // noted once.
                break;
            }
        }
    }
    m_pending.Send(*this, {kKindModified});
}
