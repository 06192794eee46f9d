/*
 * Builds and edits the table that pairs class keys with schemes. ClassesOf supplies names for
 * Fill, StoredAssignment finds a document that ApplyAssignment puts on the rows, SetScheme and
 * Combine change them, and HandTo passes the result to CPoints. m_heading, set by Fill alone,
 * decides what the low row numbers mean: with it rows 0 to 2 are the row for all classes, the
 * empty row and the heading; without it row 0 is an ordinary class. Combine moves rows, so row
 * numbers taken earlier must not be used after it.
 */
#include "console/championship/PointsAssignmentRows.h"

#include "console/championship/MergeDefinition.h"
#include "console/championship/Points.h"
#include "console/championship/PointsScheme.h"
#include "core/comm/RMComm.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"

#include <algorithm>
#include <set>

namespace Championship {

namespace {

// Bit 0 of a competitor's hidden flags keeps it out of the results.
constexpr uint8_t kHiddenBit = 0x01;

// Whether a stored text reads as an assignment; `readable` tells whether it is XML at all.
bool HasAssignElement(const std::string& text, bool& readable) {
    // Reset on each call, so a bad text from one run is not reported again for the next. Empty
    // text counts as readable: nothing was stored, so there is nothing to report.
    readable = true;
    if (text.empty()) {
        return false;
    }
    CXmlDocument document;
    if (!document.SetDocumentUtf8(text) || !document.IsDocumentWellFormed()) {
        readable = false;
        return false;
    }
    return document.FindElement(u"ASSIGN");
}

}  // namespace

std::vector<std::string> PointsAssignmentRows::ClassesOf(CRMComm& comm, uint32_t id) {
    // The set drops duplicates and sorts by bytes, so "Pro" comes before "am"; an empty class is
    // kept as a name of its own.
    std::set<std::string> classes;
    if ((id & CPoints::kMergeFlag) != 0) {
        if (CMerge* merge = comm.FindMerge(id)) {
            CObjectVector<CBaseMergeRow>& rows = merge->GetRowOrder();
            for (size_t i = 0; i < rows.GetCount(); ++i) {
                classes.insert(rows.GetAt(i)->GetClass());
            }
        }
    } else if (comm.FindRun(id) != nullptr) {
        for (const CBaseCompetitor* c = comm.GetFirstCompetitor(id); c != nullptr;
             c = comm.GetNextCompetitor(id)) {
            if ((c->GetHidden() & kHiddenBit) == 0) {
                classes.insert(c->GetClass());
            }
        }
    }
    return {classes.begin(), classes.end()};
}

std::string PointsAssignmentRows::StoredAssignment(
    CRMComm& comm, uint32_t id, const std::function<void(uint32_t id)>& unreadable) {
    uint32_t group = 0;
    std::string own;
    if ((id & CPoints::kMergeFlag) != 0) {
        CMerge* merge = comm.FindMerge(id);
        if (merge == nullptr) {
            return {};
        }
        group = merge->GetEventId();
        own = GetMergeParameter(*merge, CPoints::kAssignmentKey);
    } else {
        CRun* run = comm.FindRun(id);
        if (run == nullptr) {
            return {};
        }
        group = run->GetEventId();
        own = GetRunParameter(*run, CPoints::kAssignmentKey);
    }
    bool readable = true;
    if (HasAssignElement(own, readable)) {
        return own;
    }
    if (!readable && unreadable) {
        // Reporting does not end the search: a run of the same group can still supply the
        // assignment.
        unreadable(id);
    }
    for (CRun* run = comm.GetFirstRun(); run != nullptr; run = comm.GetNextRun()) {
        if (run->GetEventId() != group || run->GetId() == id) {
            continue;
        }
        std::string text = GetRunParameter(*run, CPoints::kAssignmentKey);
        if (HasAssignElement(text, readable)) {
            return text;
        }
        if (!readable && unreadable) {
            unreadable(run->GetId());
        }
    }
    return {};
}

void PointsAssignmentRows::Fill(const std::vector<std::string>& classes,
                                const std::string& allClassesLabel,
                                const std::string& headingLabel) {
    m_rows.clear();
    m_heading = classes.size() > 1;
    if (m_heading) {
        std::string every;
        for (const std::string& name : classes) {
            // Every name is followed by a TAB, the last too: Am and Pro give "Am\tPro\t", which
            // CPoints::SplitClassKey reads as two names. Combine adds no last TAB, so even a row
            // combined from both has a different key, "Am\tPro".
            every += name + '\t';
        }
        m_rows.push_back({allClassesLabel, every});
        m_rows.push_back({});
        m_rows.push_back({headingLabel, {}});
    }
    for (const std::string& name : classes) {
        m_rows.push_back({name, name});
    }
}

bool PointsAssignmentRows::TakesScheme(size_t row) const {
    return row < m_rows.size() && (!m_heading || (row != kEmptyRow && row != kHeadingRow));
}

void PointsAssignmentRows::SetScheme(size_t row, CPointsScheme* scheme) {
    if (!TakesScheme(row)) {
        return;
    }
    m_rows[row].scheme = scheme;
    // Clearing a row leaves the others alone; so does a change in the single-class list, which has
    // no row for all classes.
    if (!m_heading || scheme == nullptr) {
        return;
    }
    if (row == kAllClassesRow) {
        for (size_t i = kFirstClassRow; i < m_rows.size(); ++i) {
            m_rows[i].scheme = nullptr;
        }
    } else {
        m_rows[kAllClassesRow].scheme = nullptr;
    }
}

bool PointsAssignmentRows::HasAnyScheme() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return row.scheme != nullptr; });
}

int PointsAssignmentRows::Combine(std::vector<size_t> rows) {
    // Sorted and without repeats, {5, 3, 3} becomes {3, 5}, so a class enters the key once and in
    // list order; unique removes only neighbors and needs the sort.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Only classes combine: the row for all classes already holds every one.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](size_t row) {
                                  return row >= m_rows.size() || !IsClassRow(row) ||
                                         (m_heading && row == kAllClassesRow);
                              }),
               rows.end());
    if (rows.size() < 2) {
        return -1;
    }
    Row combined;
    for (size_t row : rows) {
        combined.key += (combined.key.empty() ? "" : "\t") + m_rows[row].key;
        combined.label += (combined.label.empty() ? "" : ", ") + m_rows[row].label;
    }
    // Erased from the highest row down, because an erase shifts only the rows after it. With
    // classes Am, GT and Pro in rows 3 to 5, combining 3 and 5 leaves four rows, and the new
    // "Am\tPro" becomes row 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    m_rows.push_back(std::move(combined));
    return static_cast<int>(m_rows.size() - 1);
}

bool PointsAssignmentRows::ApplyAssignment(const std::string& text, const SchemeFinder& find) {
    if (text.empty()) {
        return true;
    }
    CXmlDocument document;
    if (!document.SetDocumentUtf8(text) || !document.IsDocumentWellFormed()) {
        return false;
    }
    if (!document.FindElement(u"ASSIGN") || m_rows.empty()) {
        return true;
    }
    // A list of one row has nothing to choose between, so that row takes the scheme whatever class
    // the document names.
    const bool perClass = ParseInt(document.GetAttributeUtf8("PERCLASS")) != 0 && m_rows.size() > 1;
    if (!document.EnterElement()) {
        return true;
    }
    while (document.FindElement(u"POINTS")) {
        const std::string key = document.GetAttributeUtf8("CLASS");
        size_t row = kAllClassesRow;
        if (perClass) {
            // The key exactly: "Pro" never takes the row of "Pro Am".
            const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&key](const Row& r) {
                // An empty CLASS must not match the empty row or the heading, whose keys are
                // empty.
                return !r.key.empty() && r.key == key;
            });
            if (found == m_rows.end()) {
                continue;
            }
            row = static_cast<size_t>(found - m_rows.begin());
        }
        // Only a found scheme is written, so an unknown name leaves what the row already had.
        if (CPointsScheme* scheme = find ? find(document.GetAttributeUtf8("SCHEME")) : nullptr) {
            m_rows[row].scheme = scheme;
        }
    }
    document.LeaveElement();
    return true;
}

void PointsAssignmentRows::HandTo(CPoints& points, bool live) const {
    // The old schemes go first, since AddScheme only adds or replaces by key.
    points.ClearSchemes();
    for (const Row& row : m_rows) {
        if (row.scheme != nullptr) {
            points.AddScheme(row.key, row.scheme);
        }
    }
    points.SetLivePoints(live);
}

std::string PointsAssignmentRows::SchemeText(size_t row, const std::string& noScheme) const {
    if (!TakesScheme(row)) {
        return {};
    }
    return m_rows[row].scheme != nullptr ? m_rows[row].scheme->GetName() : noScheme;
}

bool PointsAssignmentRows::IsBold(size_t row) const {
    // Without the heading, row 0 is a plain class and is not bold.
    return m_heading && (row == kAllClassesRow || row == kHeadingRow);
}

bool PointsAssignmentRows::IsWithoutScheme(size_t row) const {
    return row < m_rows.size() && m_rows[row].scheme == nullptr &&
           !(m_heading && row == kHeadingRow);
}

}  // namespace Championship
