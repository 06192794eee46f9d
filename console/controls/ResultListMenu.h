#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseCompetitor;
class ZImageList;

// The context menus of the result lists: the competitor commands of a run (edit, remove,
// status, penalties, make group) and the print, export and column commands every list offers.
// Widget-free; the lists show the items through the menu runner.
class ResultListMenu {
public:
    static constexpr uint32_t kModify = 34003;
    static constexpr uint32_t kRemove = 34004;
    static constexpr uint32_t kActive = 34005;
    static constexpr uint32_t kNotStarted = 34006;
    static constexpr uint32_t kDnfKeepsPositionLabel = 34007;
    static constexpr uint32_t kDnfKeepsPosition = 34008;
    static constexpr uint32_t kDnf = 34009;
    static constexpr uint32_t kDqKeepsPositionLabel = 34010;
    static constexpr uint32_t kDqKeepsPosition = 34011;
    static constexpr uint32_t kDq = 34012;
    static constexpr uint32_t kPenalties = 34015;
    static constexpr uint32_t kColumns = 34016;
    static constexpr uint32_t kPrint = 34017;
    static constexpr uint32_t kExport = 34018;
    static constexpr uint32_t kMakeGroup = 34019;
    static constexpr uint32_t kDnfKeepsBestLap = 34021;
    static constexpr uint32_t kGarage = 34022;
    // The keyboard's commands (Insert, Delete, Enter, Ctrl+A).
    static constexpr uint32_t kKeyInsert = 35000;
    static constexpr uint32_t kKeyDelete = 35001;
    static constexpr uint32_t kKeyEdit = 35002;
    static constexpr uint32_t kKeySelectAll = 35003;

    // The commands of the status items and their submenus' disabled title lines. Lists with
    // commands of their own give their ids; the statuses they set are the same everywhere.
    struct StatusCommands {
        uint32_t active;
        uint32_t garage;
        uint32_t dnfKeepsPosition;
        uint32_t dqKeepsPosition;
        uint32_t dnf;
        uint32_t dnfKeepsBestLap;
        uint32_t notStarted;
        uint32_t dq;
        uint32_t dnfLabel;
        uint32_t dqLabel;
    };
    static const StatusCommands kRunResultStatus;

    // The status a status command sets (0 active ... 7 DQ without position), or -1 for another
    // command.
    static int StatusOfCommand(uint32_t command);
    static int StatusOfCommand(const StatusCommands& commands, uint32_t command);

    // A command line with the image of the list (none for an index below 0 or without images).
    static ZMenuItem MakeItem(uint32_t command, const std::string& text, const ZImageList* images,
                              int image, bool checked = false);
    // Modify and remove, named after the competitor when one row is selected.
    static void AddCompetitorCommands(std::vector<ZMenuItem>& items, size_t selectedCount,
                                      const CBaseCompetitor* first, const ZImageList* images);
    // Active, DNS, the DNF and DQ submenus and Garage, the status's item checked (-1: none) and a
    // submenu holding it marked with image 19.
    static void AddStatusItems(std::vector<ZMenuItem>& items, const StatusCommands& commands,
                               int status, const ZImageList* images);

    // The run result list's menu. The single competitor is the competitor of the one selected row
    // (null with none, with several or when the run lacks it); its status checks its item.
    static std::vector<ZMenuItem> ForRunResults(size_t selectedCount, const CBaseCompetitor* single,
                                                bool runFinished, const ZImageList* images);
    // A report list's menu: the competitor commands only in the results of a lap with a
    // selection; the first selected competitor names them when it is the only one.
    static std::vector<ZMenuItem> ForReport(bool resultsOfLap, size_t selectedCount,
                                            const CBaseCompetitor* first, const ZImageList* images);
};
