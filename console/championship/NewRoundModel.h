#pragma once

#include "console/championship/ChampionshipList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBaseDataCommInterface;

namespace Championship {
class CChampionship;
class CRound;
}  // namespace Championship

// The rules of the new round dialog: a round read from the points export of a run or merge, from
// a points file or made empty for manual entry, then restricted to the chosen classes. Its pages
// are the start page (which way), the page of that way, and the classes page. A document that
// holds no round with competitors adds nothing: the operator is told "no results found" and stays
// on the page. The round made is held by the model until the dialog ends with OK, and only then
// appended to the championship, which the dialog saves with one save; Back from the classes page
// and Cancel drop it. So the championship never shows a half-made round, and another console's
// save of the championship meanwhile (which replaces its rounds) cannot take the round away.
class NewRoundModel {
public:
    enum Page : int {
        kStartPage = -1,
        kResultPage = 0,
        kFilePage = 1,
        kManualPage = 2,
        kClassesPage = 3,
    };
    enum class Way { kResult, kFile, kManual };
    // The points export of a run or merge id, as the text of its "round" document; empty when
    // none was made.
    using PointsExport = std::function<std::string(uint32_t id)>;

    struct EventLine {
        std::string text;
        // The event's id, or -1 for a year line.
        int64_t value;
        int indent;
    };
    struct EventList {
        std::vector<EventLine> lines;
        // The line of the initial event's top event, -1 when it is not listed.
        int selected = -1;
    };
    struct ClassCount {
        std::string className;
        size_t count;
    };
    enum class Step {
        // Nothing more happens; show the message when there is one.
        kStay,
        // Show GetPage().
        kShowPage,
        // The dialog ends with OK.
        kFinish,
    };
    struct Outcome {
        Step step = Step::kStay;
        std::string message;
    };

    static constexpr uint32_t kNoResult = 0xFFFFFFFF;
    static constexpr int kEventIndent = 3;

    // Without an export function the result way is not offered.
    NewRoundModel(Championship::CChampionship& championship, PointsExport pointsExport);

    // The store's shown top-level events, newest first, equal dates by name, each year's under a
    // line of the year; the line of the initial event's top event is selected.
    static EventList FillEventList(CBaseDataCommInterface& store, uint32_t initialEvent);

    bool IsResultWayOffered() const { return static_cast<bool>(m_pointsExport); }
    Way GetWay() const { return m_way; }
    void SetWay(Way way) { m_way = way; }
    Page GetPage() const { return m_page; }
    // The run or merge chosen on the result page, kNoResult for none.
    void SetSelectedResult(uint32_t id) { m_selectedResult = id; }
    void SetPath(const std::string& path) { m_path = path; }
    void SetManualName(const std::string& name) { m_manualName = name; }
    // The classes checked on the classes page; all of them when the page is shown.
    void SetCheckedClasses(std::vector<std::string> classes) {
        m_checkedClasses = std::move(classes);
    }

    Outcome Next();
    // Back to the start page, or from the classes page to the way's page, removing the round.
    void Back();
    // Drops the round made and not yet added.
    void Cancel();

    // The round made (held, or once the dialog ends with OK the championship's), null before one
    // is made or after Back or Cancel dropped it.
    Championship::CRound* GetRound() const;
    // The round's classes in byte order, with how many competitors each has.
    std::vector<ClassCount> GetClassCounts() const;
    // The round keeps only the competitors of the chosen classes; false, nothing changed, when
    // none is chosen.
    bool ApplyClassSelection(const std::vector<std::string>& classes);

    // Makes the round of the way chosen; kStay when nothing could be read.
    Outcome CreateRound();
    // Saves the championship with its new round.
    CChampionshipList::SaveResult Save(CChampionshipList& list) const;

private:
    Page WayPage() const;
    // Reads a points document; the round is kept only when it holds competitors.
    Outcome ReadRound(const std::string& text);
    void Hold(std::unique_ptr<Championship::CRound> read);
    // The held round goes into the championship.
    Outcome Finish();

    Championship::CChampionship& m_championship;
    PointsExport m_pointsExport;
    Way m_way;
    Page m_page = kStartPage;
    uint32_t m_selectedResult = kNoResult;
    std::string m_path;
    std::string m_manualName;
    std::vector<std::string> m_checkedClasses;
    std::unique_ptr<Championship::CRound> m_held;
    Championship::CRound* m_added = nullptr;
};
