#pragma once

#include "console/controls/ResultListMenu.h"
#include "platform/ui/ZMenuItem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseCompetitor;
class ZImageList;

// The context menu of the timing window's result list, without widgets: the competitor
// commands of the run result lists' menu with the timing window's own ids, and besides them
// hiding and showing results, making a competitor's transponders unrelated, the provisional and
// past-champion places of a single-car qualifying run, the competitor's passings, penalties and
// lap corrections. The status commands set the same statuses as the run result lists'.
class TimingResultMenu {
public:
    static constexpr uint32_t kShowResult = 34000;
    static constexpr uint32_t kHideResult = 34001;
    static constexpr uint32_t kNewCompetitor = 34002;
    static constexpr uint32_t kModify = ResultListMenu::kModify;
    static constexpr uint32_t kDelete = ResultListMenu::kRemove;
    static constexpr uint32_t kActive = 34005;
    static constexpr uint32_t kNotStarted = 34006;
    static constexpr uint32_t kDnfLabel = 34007;
    static constexpr uint32_t kDnfKeepsPosition = 34008;
    static constexpr uint32_t kDnf = 34009;
    static constexpr uint32_t kDqLabel = 34010;
    static constexpr uint32_t kDqKeepsPosition = 34011;
    static constexpr uint32_t kDq = 34012;
    static constexpr uint32_t kMakeUnrelated = 34013;
    static constexpr uint32_t kShowPassings = 34014;
    static constexpr uint32_t kEditPenalties = 34015;
    static constexpr uint32_t kColumns = 34016;
    // Provisional places 1 to 10, then the past champion's place.
    static constexpr uint32_t kFirstPlace = 34017;
    static constexpr uint32_t kPastChampion = 34027;
    static constexpr uint32_t kAddLap = 34029;
    static constexpr uint32_t kDeleteLap = 34030;
    static constexpr uint32_t kTotalTimePenalty = 34031;
    static constexpr uint32_t kDnfKeepsBestLap = 34032;
    static constexpr uint32_t kGarage = 34033;
    // The operator lists' keys: Insert, Delete, Enter and Ctrl+A.
    static constexpr uint32_t kKeyInsert = 14572;
    static constexpr uint32_t kKeyDelete = 14581;
    static constexpr uint32_t kKeyEnter = 14584;
    static constexpr uint32_t kKeySelectAll = 14636;
    // The images of the menu's picture strip.
    static constexpr int kMenuImages = 14523;

    static const ResultListMenu::StatusCommands kStatus;

    // The status a command sets: 0 to 7, the places 8 to 18; -1 for another command.
    static int StatusOfCommand(uint32_t command);

    // What the menu is built from. The run's competitors name the places they hold.
    struct Facts {
        size_t selectedCount = 0;
        // The run's competitor of the first selected row; null when the run does not have it.
        const CBaseCompetitor* first = nullptr;
        uint8_t runType = 0;
        bool singleCar = false;  // a single-car qualifying run (flag 0x80)
        std::vector<const CBaseCompetitor*> runCompetitors;
    };

    // The menu's items. Empty (no menu) when rows are selected and the run lacks the first one's
    // competitor.
    static std::vector<ZMenuItem> Build(const Facts& facts, const ZImageList* images);
    // The hidden-from-results bit of the competitor's flags.
    static bool IsHidden(const CBaseCompetitor& competitor);

private:
    static ZMenuItem Places(const Facts& facts, const ZImageList* images);
    static ZMenuItem Penalties(const Facts& facts, const ZImageList* images);
};
