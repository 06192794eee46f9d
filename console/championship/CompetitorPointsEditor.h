#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CRMComm;

namespace Championship {
class CRound;
class CRoundCompetitor;
}  // namespace Championship

// The rules of the competitor points editor: one competitor of a round at a time (its number,
// names and class, and its points and place in each of the round's first six results), paged
// with Previous and Next, or a new competitor. What the operator types is kept by the editor and
// reaches the round only on OK, so Cancel leaves the round as it was, pages left with Next or
// Previous included. Only what was changed is written: a result the competitor does not have is
// made only when a value was typed for it, and a place of "?" keeps the stored one.
class CompetitorPointsEditor {
public:
    static constexpr size_t kRows = 6;

    // The texts of one page.
    struct Page {
        std::string number;
        std::string firstName;
        std::string lastName;
        std::string className;
        std::array<std::string, kRows> points;
        std::array<std::string, kRows> positions;

        bool operator==(const Page&) const = default;
    };

    // The competitor must be the round's; null adds a new competitor on OK.
    CompetitorPointsEditor(Championship::CRound& round, Championship::CRoundCompetitor* competitor);

    // The distinct class names of the competitor database's shown competitors, in byte order.
    static std::vector<std::string> CollectClassNames(CRMComm& comm);

    // How many result rows the page has (the round's results, at most six), and their labels.
    size_t GetRowCount() const;
    std::string GetRowLabel(size_t row) const;

    // The competitor shown; null for a new one.
    const Championship::CRoundCompetitor* GetShown() const { return m_shown; }
    // The texts shown; the dialog writes the operator's texts into them.
    Page& Edits() { return m_edits; }
    const Page& Edits() const { return m_edits; }

    bool CanNext() const;
    bool CanPrevious() const;
    // Keeps this page's texts and shows the next (previous) competitor: its texts as they were
    // left, else the round's. False, nothing changed, when there is none.
    bool Next();
    bool Previous();

    // OK: every page changed, the shown one included, is written into the round; a new
    // competitor is appended once.
    void Accept();

private:
    struct Kept {
        Page loaded;
        Page edits;
    };

    Page Load(const Championship::CRoundCompetitor* competitor) const;
    void Show(Championship::CRoundCompetitor* competitor);
    void Keep();
    void Write(Championship::CRoundCompetitor& competitor, const Kept& kept) const;

    Championship::CRound& m_round;
    Championship::CRoundCompetitor* m_shown;
    Page m_loaded;
    Page m_edits;
    std::map<const Championship::CRoundCompetitor*, Kept> m_kept;
};
