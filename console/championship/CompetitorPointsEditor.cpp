/*
 * Edits the number, names, class and per-result points and places of a round's competitors as
 * pages of text, writing nothing to the round until Accept. Show loads a page and puts back
 * earlier edits of that competitor; Next and Previous call Keep first, so edits survive paging.
 * m_kept holds, per competitor, the page as loaded and as edited, and Write compares the two to
 * store only what changed. A null competitor stands for a new one, which Accept adds to the round.
 */
#include "console/championship/CompetitorPointsEditor.h"

#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/RoundResult.h"
#include "core/comm/RMComm.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The place text that keeps the stored place.
constexpr char kKeepPosition[] = "?";
constexpr uint8_t kHiddenCompetitor = 0x01;

// Empty, or text that is not a finite number, counts as no points.
double PointsOf(const std::string& text) {
    // Rejects infinity and NaN, which would spoil every sum they enter.
    const double points = ParseDouble(text);
    return std::isfinite(points) ? points : 0.0;
}

}  // namespace

CompetitorPointsEditor::CompetitorPointsEditor(Championship::CRound& round,
                                               Championship::CRoundCompetitor* competitor)
    : m_round(round), m_shown(nullptr) {
    Show(competitor);
}

// The set removes duplicates and returns the names in sorted order. Only the lowest bit of the
// hidden value excludes a competitor; other bits are ignored.
std::vector<std::string> CompetitorPointsEditor::CollectClassNames(CRMComm& comm) {
    std::set<std::string> names;
    for (CBaseCompetitor* competitor = comm.GetFirstCompetitor(CBaseEvent::kCompetitorDatabaseId);
         competitor != nullptr;
         competitor = comm.GetNextCompetitor(CBaseEvent::kCompetitorDatabaseId)) {
        if ((competitor->GetHidden() & kHiddenCompetitor) == 0 && !competitor->GetClass().empty()) {
            names.insert(competitor->GetClass());
        }
    }
    return {names.begin(), names.end()};
}

size_t CompetitorPointsEditor::GetRowCount() const {
    // Results past kRows have no row on the page, so they are neither loaded nor written.
    return std::min(kRows, m_round.GetResults().GetCount());
}

std::string CompetitorPointsEditor::GetRowLabel(size_t row) const {
    const Championship::CRoundResult* result = row < kRows ? m_round.GetResult(row) : nullptr;
    return result != nullptr ? result->GetName() : std::string();
}

bool CompetitorPointsEditor::CanNext() const {
    // A new competitor has no place in the round's order yet, so paging is off in both directions.
    return m_shown != nullptr && m_round.GetNextCompetitor(m_shown) != nullptr;
}

bool CompetitorPointsEditor::CanPrevious() const {
    return m_shown != nullptr && m_round.GetPreviousCompetitor(m_shown) != nullptr;
}

bool CompetitorPointsEditor::Next() {
    Championship::CRoundCompetitor* next =
        m_shown != nullptr ? m_round.GetNextCompetitor(m_shown) : nullptr;
    if (next == nullptr) {
        return false;
    }
    // Must come before Show, which replaces m_shown and m_edits.
    Keep();
    Show(next);
    return true;
}

bool CompetitorPointsEditor::Previous() {
    Championship::CRoundCompetitor* previous =
        m_shown != nullptr ? m_round.GetPreviousCompetitor(m_shown) : nullptr;
    if (previous == nullptr) {
        return false;
    }
    Keep();
    Show(previous);
    return true;
}

void CompetitorPointsEditor::Accept() {
    Keep();
    if (m_shown == nullptr) {
        // Keep always stores an entry for a new competitor, so at() finds it. The entry is erased
        // afterwards so that the next new competitor starts from a blank page.
        Write(*m_round.AddCompetitor(), m_kept.at(nullptr));
        m_kept.erase(nullptr);
    }
    // Walks the round's own competitors rather than the keys of m_kept, so a kept pointer that is
    // no longer in the round is never dereferenced.
    for (const auto& competitor : m_round.GetCompetitors().Items()) {
        const auto kept = m_kept.find(competitor.get());
        if (kept != m_kept.end()) {
            Write(*competitor, kept->second);
        }
    }
    m_kept.clear();
    // Reloads from the round, making the values just written the new basis for comparison.
    Show(m_shown);
}

CompetitorPointsEditor::Page CompetitorPointsEditor::Load(
    const Championship::CRoundCompetitor* competitor) const {
    Page page;
    if (competitor == nullptr) {
        return page;
    }
    page.number = competitor->GetNumber();
    page.firstName = competitor->GetFirstName();
    page.lastName = competitor->GetLastName();
    page.className = competitor->GetClass();
    for (size_t row = 0; row < GetRowCount(); ++row) {
        const Championship::CCompetitorResult* result =
            competitor->FindResult(m_round.GetResult(row)->GetId());
        // A competitor without this result keeps blank texts in the row, which Write later tells
        // apart from entered values.
        if (result != nullptr) {
            page.points[row] = FormatDoubleShort(result->GetPoints());
            page.positions[row] = result->GetPosition();
        }
    }
    return page;
}

void CompetitorPointsEditor::Show(Championship::CRoundCompetitor* competitor) {
    m_shown = competitor;
    m_loaded = Load(competitor);
    const auto kept = m_kept.find(competitor);
    // m_loaded is always fresh from the round, while the edits come from the earlier visit if
    // there was one.
    m_edits = kept != m_kept.end() ? kept->second.edits : m_loaded;
}

void CompetitorPointsEditor::Keep() {
    // A new competitor is kept even unchanged: OK adds it.
    if (m_shown == nullptr || m_edits != m_loaded) {
        m_kept[m_shown] = Kept{m_loaded, m_edits};
    } else {
        // Edits typed back to the loaded values drop the entry, so Accept leaves that competitor
        // alone.
        m_kept.erase(m_shown);
    }
}

void CompetitorPointsEditor::Write(Championship::CRoundCompetitor& competitor,
                                   const Kept& kept) const {
    const Page& was = kept.loaded;
    const Page& now = kept.edits;
    // Unchanged fields are skipped, so a value altered elsewhere since loading is not overwritten
    // by the old text.
    if (now.number != was.number) {
        competitor.SetNumber(now.number);
    }
    if (now.firstName != was.firstName) {
        competitor.SetFirstName(now.firstName);
    }
    if (now.lastName != was.lastName) {
        competitor.SetLastName(now.lastName);
    }
    if (now.className != was.className) {
        competitor.SetClass(now.className);
    }
    for (size_t row = 0; row < GetRowCount(); ++row) {
        const Championship::CRoundResult& roundResult = *m_round.GetResult(row);
        const bool keepPosition = now.positions[row] == kKeepPosition;
        Championship::CCompetitorResult* result = competitor.FindResult(roundResult.GetId());
        if (result == nullptr) {
            // A blank row creates no result, and "?" alone does not either, as there is no stored
            // place to keep. Points "12" with place "?" create a result with 12 points and an
            // empty place.
            if (now.points[row].empty() && (now.positions[row].empty() || keepPosition)) {
                continue;
            }
            result = competitor.FindOrAddResult(roundResult);
            result->SetName(roundResult.GetName());
            result->SetPoints(PointsOf(now.points[row]));
            result->SetPosition(keepPosition ? std::string() : now.positions[row]);
            continue;
        }
        // Compared as text, so untouched points are not parsed back from their short form.
        // Clearing "5" counts as a change and stores 0; the result itself stays.
        if (now.points[row] != was.points[row]) {
            result->SetPoints(PointsOf(now.points[row]));
        }
        if (!keepPosition && now.positions[row] != was.positions[row]) {
            result->SetPosition(now.positions[row]);
        }
    }
    // With a single result the place that counts is the result's; the round's own is cleared.
    if (m_round.GetResults().GetCount() == 1) {
        competitor.SetPosition(std::string());
    }
}
