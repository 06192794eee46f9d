#pragma once

#include <cstdint>
#include <string>

namespace Championship {

class CChampionship;
class CHtmlWriter;
class CRound;
class CStanding;

// The standings page of a championship: the title band, the standings table with one or more
// columns per round, the legends, the footer lines and the closing banner. Links adds the page's
// own navigation ("?action=8" back to the index, "?action=3" to add an event result); tasks adds
// the tasks column with its "Place up" links ("?action=1&id=<position>") and colours the ties.
// Built from the standings as the last Calculate left them.
class CStandingsHtml {
public:
    // The links of the championship windows' pages.
    static constexpr int32_t kActionPlaceUp = 1;
    static constexpr int32_t kActionAddEventResult = 3;
    static constexpr int32_t kActionShowChampionship = 5;
    static constexpr int32_t kActionNewChampionship = 7;
    static constexpr int32_t kActionSelectAnother = 8;

    // closingText: the text of the closing banner (the main module's display text).
    CStandingsHtml(const CChampionship& championship, bool links, bool tasks,
                   const std::string& closingText);

    // The page as UTF-8 text.
    std::string GetText() const;
    // The same page in the form the console's browser is given (see CHtmlWriter): the same
    // elements, texts and links, each element carrying what the style sheet gives it in a web
    // browser as its own attributes, which the console's browser reads faster than it applies
    // the sheet.
    std::string GetViewText() const;

    // The text of the page's "style" element.
    static const std::string& GetStyleSheet();
    // "?action=<action>", and with "&id=<id>".
    static std::string ActionLink(int32_t action);
    static std::string ActionLink(int32_t action, int32_t id);

private:
    // The columns a round takes in the table under the view mode.
    int32_t ColumnCount(const CRound& round) const;
    bool ShowsResults() const;
    bool ShowsRoundTotals() const;
    bool HasDropColumn() const;
    // Writes the page and returns its text.
    std::string Write(CHtmlWriter& html) const;
    void WriteTable(CHtmlWriter& html) const;
    void WriteHeaderRows(CHtmlWriter& html) const;
    void WriteRow(CHtmlWriter& html, const CStanding& standing, double previousTotal,
                  bool odd) const;
    void WriteRoundCells(CHtmlWriter& html, const CStanding& standing, const CRound& round) const;
    void WriteLegends(CHtmlWriter& html) const;
    void WriteFooter(CHtmlWriter& html) const;

    const CChampionship& m_championship;
    bool m_links;
    bool m_tasks;
    std::string m_closingText;
};

}  // namespace Championship
