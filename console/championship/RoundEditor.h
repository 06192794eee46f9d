#pragma once

#include "console/championship/ChampionshipList.h"
#include "console/championship/Round.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Championship {
class CChampionship;
}

// The rules of the round dialog. It works on a copy of the round: the name, the date and every
// competitor added, edited or deleted reach the championship only on OK, which stores them and
// saves the championship with one save through the list; Cancel leaves the championship exactly
// as it was. When the championship's rounds were replaced meanwhile (another console saved it),
// OK stores nothing: the round it was made for is gone.
class RoundEditor {
public:
    struct Column {
        // A language key for the fixed columns, the result's name for the others.
        std::string title;
        bool translated;
        int width;
    };

    // Position, number, first and last name, class.
    static constexpr int kFixedColumns = 5;

    // Both must outlive the editor; the round must be the championship's.
    RoundEditor(Championship::CChampionship& championship, Championship::CRound& round);

    // The copy the dialog shows and the competitor editor edits.
    Championship::CRound& GetCopy() { return m_copy; }
    std::string& Name() { return m_name; }
    std::string& Date() { return m_date; }
    // "The result was added: <import date>".
    std::string GetInformationLine() const;

    // Position, number, first and last name, class, then one column per result of the round.
    std::vector<Column> GetColumns() const;
    size_t GetRowCount() const { return m_copy.GetCompetitors().GetCount(); }
    Championship::CRoundCompetitor* GetCompetitor(size_t row) const;
    // The texts of a row, column by column: a result the competitor has no row for shows "--".
    std::vector<std::string> GetRowTexts(size_t row) const;
    void DeleteCompetitor(size_t row);

    // OK: the round takes the copy, the name and the date, the standings are worked out again,
    // and the championship is saved. Nothing (no save) when the championship's rounds were
    // replaced since the editor was made.
    std::optional<CChampionshipList::SaveResult> Accept(CChampionshipList& list);

private:
    Championship::CChampionship& m_championship;
    Championship::CRound& m_round;
    Championship::CRound m_copy;
    uint64_t m_readCount;
    std::string m_name;
    std::string m_date;
};
