/*
 * Holds one championship's settings, rounds and standings, and moves them between memory, XML and
 * HTML. ReadRecord checks a record's document and loads it through ReadXml; Calculate then works
 * out the standings from the rounds, and the page and XML writers take the whole object as their
 * source. WriteRecord goes the other way through WriteXml. A refused read sets a flag that blocks
 * writing until a later read succeeds.
 */
#include "console/championship/Championship.h"

#include "console/championship/StandingOrder.h"
#include "console/championship/StandingsCalculation.h"
#include "console/championship/StandingsHtml.h"
#include "console/championship/StandingsXml.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BaseChampionship.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace Championship {

namespace {

constexpr uint8_t kLevelError = 10;

// Only these two methods use the valid count; WriteXml and ReadXml both ask here, so the attribute
// is written and read under the same condition.
bool LimitsValidity(int32_t validMethod) {
    return validMethod == kValidRuns || validMethod == kValidEvents;
}

}  // namespace

CChampionship::CChampionship(int32_t sequenceNumber, int32_t recordId)
    : m_recordId(recordId), m_sequenceNumber(sequenceNumber) {}

CChampionship::~CChampionship() = default;

CRound* CChampionship::AddRound() {
    CRound* round = m_rounds.Add(std::make_unique<CRound>());
    // Set after the round was added, so the count includes it and the first round gets 1.
    round->SetIndex(static_cast<int32_t>(m_rounds.GetCount()));
    return round;
}

bool CChampionship::RemoveRound(const CRound* round) {
    if (!m_rounds.Delete(round)) {
        return false;
    }
    // Two rounds of one index would count as one round in the "lastround" tie rule.
    int32_t index = 1;
    // With rounds 1, 2 and 3, removing the second turns the third into 2. AddRound numbers by
    // count, so its next round gets 3 without a clash.
    for (const auto& kept : m_rounds.Items()) {
        kept->SetIndex(index++);
    }
    return true;
}

void CChampionship::DeleteRounds() {
    // The standings were worked out from the rounds and would be out of date without them.
    m_standings.DeleteAll();
    m_rounds.DeleteAll();
}

// ReadXml leaves the standings empty and does not call this, so a caller that wants them after
// loading must do so.
void CChampionship::Calculate() {
    StandingsOptions options;
    options.sort = m_sort;
    options.tie = m_tie;
    options.duplicate = m_duplicate;
    options.validMethod = m_validMethod;
    options.validCount = m_validCount;
    CStandingsCalculation(options).Run(m_rounds, m_standings);
}

void CChampionship::MoveStandingUp(int32_t position) {
    auto& standings = m_standings.Items();
    // Positions count from 1. The first has nothing above it; zero, negative and too large
    // positions are ignored, the negative ones before the cast could turn them into huge indexes.
    if (position <= 1 || static_cast<size_t>(position) > standings.size()) {
        return;
    }
    // Position 3 gives 1, so the items at indexes 1 and 2 change places.
    const size_t moved = static_cast<size_t>(position) - 2;
    std::swap(standings[moved], standings[moved + 1]);
    const double total = standings[moved]->GetTotal(true);
    int32_t value = 1;
    // Numbers everyone on the moved standing's total in the new order and leaves the others alone.
    // With totals 50, 40, 40, 30 and position 3, the two on 40 swap and get tie solvers 1 and 2.
    for (const auto& standing : standings) {
        if (CStandingOrder::EqualTotals(standing->GetTotal(true), total)) {
            standing->SetTieSolver(value++);
        }
    }
}

void CChampionship::WriteXml(CXmlDocument& document) const {
    document.AddElementUtf8("championship", std::string());
    document.SetAttributeUtf8("id", m_id);
    document.SetAttributeUtf8("name", m_name);
    document.SetAttributeUtf8("season", m_season);
    document.SetAttributeUtf8("class", m_class);
    const std::array<std::pair<const COptionWords*, int32_t>, 5> options{{
        {&COptionWords::Duplicate(), m_duplicate},
        {&COptionWords::Sort(), m_sort},
        {&COptionWords::Tie(), m_tie},
        {&COptionWords::ValidMethod(), m_validMethod},
        {&COptionWords::ViewMode(), m_viewMode},
    }};
    for (const auto& [words, value] : options) {
        // A value that has no word is left out of the document.
        if (const char* word = words->GetWord(value)) {
            document.SetAttributeUtf8(words->GetAttribute(), word);
        }
    }
    if (LimitsValidity(m_validMethod)) {
        document.SetAttributeIntUtf8("validcount", m_validCount);
    }
    // The footers and rounds below become children of the championship element; the matching
    // LeaveElement returns to its level.
    document.EnterElement();
    document.AddElementUtf8("footer1", m_footer1);
    document.AddElementUtf8("footer2", m_footer2);
    document.AddElementUtf8("footer3", m_footer3);
    for (const auto& round : m_rounds.Items()) {
        document.AddElementUtf8("round", std::string());
        round->WriteXml(document);
    }
    document.LeaveElement();
}

bool CChampionship::ReadXml(CXmlDocument& document) {
    // Counts attempts, not successes: it rises, and the old rounds go, before the element is
    // looked for.
    ++m_readCount;
    DeleteRounds();
    if (!document.FindElement(u"championship")) {
        return false;
    }
    m_id = document.GetAttributeUtf8("id");
    m_name = document.GetAttributeUtf8("name");
    m_season = document.GetAttributeUtf8("season");
    m_class = document.GetAttributeUtf8("class");
    // Must list the same options as WriteXml, or a setting would be saved and not restored.
    const std::array<std::pair<const COptionWords*, int32_t*>, 5> options{{
        {&COptionWords::Duplicate(), &m_duplicate},
        {&COptionWords::Sort(), &m_sort},
        {&COptionWords::Tie(), &m_tie},
        {&COptionWords::ValidMethod(), &m_validMethod},
        {&COptionWords::ViewMode(), &m_viewMode},
    }};
    for (const auto& [words, value] : options) {
        words->FindValue(document.GetAttributeUtf8(words->GetAttribute()), *value);
    }
    // Has to follow the loop above, which has just read the method. With any other method the
    // count keeps its earlier value.
    if (LimitsValidity(m_validMethod)) {
        m_validCount = ParseInt(document.GetAttributeUtf8("validcount"));
    }
    // Attributes alone are enough: a championship without children is read successfully, with no
    // rounds and its footers unchanged.
    if (!document.EnterElement()) {
        return true;
    }
    const std::array<std::pair<const char16_t*, std::string*>, 3> footers{{
        {u"footer1", &m_footer1},
        {u"footer2", &m_footer2},
        {u"footer3", &m_footer3},
    }};
    for (const auto& [name, text] : footers) {
        // A footer missing from the document keeps its previous text.
        if (document.FindElement(name)) {
            *text = WStringToUtf8(document.GetElementText());
        }
    }
    // Rounds get their indexes from AddRound, by their order in the document.
    while (document.FindElement(u"round")) {
        AddRound()->ReadXml(document);
    }
    document.LeaveElement();
    return true;
}

bool CChampionship::ReadRecord(const CBaseChampionship& record, CVxLogWriter& log) {
    CXmlDocument document;
    document.SetDocumentUtf8(record.GetDefinition());
    const char* problem = nullptr;
    // Tested first, so a malformed document never reaches ReadXml and leaves the names and options
    // as they were.
    if (!document.IsDocumentWellFormed()) {
        problem = "is not well-formed XML";
    } else if (!ReadXml(document)) {
        problem = "has no championship element";
    }
    m_refused = problem != nullptr;
    if (m_refused) {
        // Needed for the malformed case, where ReadXml did not run and rounds from an earlier read
        // may still be there.
        DeleteRounds();
        log.WriteLog("championship",
                     "Championship record " + std::to_string(record.GetId()) +
                         " refused: its document " + problem,
                     kLevelError, 0);
    }
    return !m_refused;
}

bool CChampionship::WriteRecord(CBaseChampionship& record) const {
    // After a refusal the rounds are gone, and writing would replace the record's document with
    // one that lacks them.
    if (m_refused) {
        return false;
    }
    CXmlDocument document;
    WriteXml(document);
    record.SetDefinition(document.GetDocumentUtf8());
    return true;
}

std::string CChampionship::GetStandingsHtml(bool links, bool tasks) const {
    return CStandingsHtml(*this, links, tasks,
                          m_module != nullptr ? m_module->GetDisplayText() : std::string())
        .GetText();
}

std::string CChampionship::GetStandingsViewHtml(bool links, bool tasks) const {
    return CStandingsHtml(*this, links, tasks,
                          m_module != nullptr ? m_module->GetDisplayText() : std::string())
        .GetViewText();
}

int CChampionship::SaveStandingsHtml(const std::string& path, bool links, bool tasks) const {
    const std::string page = GetStandingsHtml(links, tasks);
    const int error = ReplaceFileContent(path, page.data(), static_cast<uint32_t>(page.size()));
    // The error is an errno value, as strerror expects, and 0 means success. Logging needs a
    // module, but the caller gets the number either way.
    if (error != 0 && m_module != nullptr) {
        m_module->WriteLog("championship",
                           "The standings of " + m_name + " cannot be written to " + path + ": " +
                               std::strerror(error),
                           kLevelError, 0);
    }
    return error;
}

std::string CChampionship::GetStandingsXml() const {
    return CStandingsXml(*this).GetText();
}

}  // namespace Championship
