/*
 * Holds the state behind the round dialog: a private copy of a round, and the name and date as
 * separate texts. The constructor fills these and notes the championship's read count. The column
 * and row functions read only the copy, and Accept is the one place that writes back to the round.
 */
#include "console/championship/RoundEditor.h"

#include "console/championship/Championship.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"

namespace {

constexpr char kNoResult[] = "--";
constexpr int kResultWidth = 30;

}  // namespace

RoundEditor::RoundEditor(Championship::CChampionship& championship, Championship::CRound& round)
    : m_championship(championship),
      m_round(round),
      m_readCount(championship.GetReadCount()),
      m_name(round.GetName()),
      m_date(round.GetDate()) {
    m_copy.CopyFrom(round);
}

std::string RoundEditor::GetInformationLine() const {
    return CLanguages::CurrentText("lgLabel_This_Result_was_added") + ": " + m_copy.GetImportDate();
}

std::vector<RoundEditor::Column> RoundEditor::GetColumns() const {
    std::vector<Column> columns = {
        {"lgHeader_Pos", true, 25},         {"lgHeader_No", true, 40},
        {"lgHeader_First_Name", true, 100}, {"lgHeader_Last_Name", true, 100},
        {"lgHeader_Class", true, 100},
    };
    // GetRowTexts walks this same list in the same order, so cells and headings stay matched: a
    // round with 3 results gives 5 + 3 = 8 columns.
    for (const auto& result : m_copy.GetResults().Items()) {
        columns.push_back({result->GetName(), false, kResultWidth});
    }
    return columns;
}

Championship::CRoundCompetitor* RoundEditor::GetCompetitor(size_t row) const {
    return m_copy.GetCompetitors().GetAt(row);
}

std::vector<std::string> RoundEditor::GetRowTexts(size_t row) const {
    const Championship::CRoundCompetitor* competitor = GetCompetitor(row);
    if (competitor == nullptr) {
        return {};
    }
    std::vector<std::string> texts = {competitor->GetPosition(), competitor->GetNumber(),
                                      competitor->GetFirstName(), competitor->GetLastName(),
                                      competitor->GetClass()};
    for (const auto& result : m_copy.GetResults().Items()) {
        // Looked up by id, not by place in the list, so a missing result leaves "--" in its own
        // column and does not shift the later points.
        const Championship::CCompetitorResult* found = competitor->FindResult(result->GetId());
        texts.push_back(found != nullptr ? FormatDoubleShort(found->GetPoints()) : kNoResult);
    }
    return texts;
}

void RoundEditor::DeleteCompetitor(size_t row) {
    m_copy.DeleteCompetitor(GetCompetitor(row));
}

std::optional<CChampionshipList::SaveResult> RoundEditor::Accept(CChampionshipList& list) {
    // Must come before m_round is used: once the rounds were replaced, the reference may point to
    // a round that no longer exists.
    if (m_championship.GetReadCount() != m_readCount) {
        return std::nullopt;
    }
    // The edited name and date live outside the copy, so they go in before CopyFrom; afterwards
    // the round would keep the old ones.
    m_copy.SetName(m_name);
    m_copy.SetDate(m_date);
    m_round.CopyFrom(m_copy);
    // Follows CopyFrom so that the calculation sees the edited round, and precedes the save.
    m_championship.Calculate();
    return list.SaveChampionship(m_championship);
}
