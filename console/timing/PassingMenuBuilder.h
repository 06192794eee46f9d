#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRMLapViewRow;

// The passing list's context menu without widgets: its entries for the selection, and what each
// chosen command means. The entries' commands are the list's command ids (34000 to 34018); a
// switch-transponder entry carries the competitor it switches with in its data, under a command
// of its own above the 16-bit command ids, so that no competitor id turns into another command
// or into "nothing chosen".
class PassingMenuBuilder {
public:
    static constexpr uint32_t kDelete = 34000;
    static constexpr uint32_t kUndelete = 34001;
    static constexpr uint32_t kInvalidate = 34002;
    static constexpr uint32_t kValidate = 34003;
    static constexpr uint32_t kAssign = 34004;
    static constexpr uint32_t kUnassign = 34005;
    static constexpr uint32_t kModify = 34006;
    static constexpr uint32_t kSelectAll = 34009;
    static constexpr uint32_t kShowCompetitorPassings = 34010;
    static constexpr uint32_t kMakeUnrelated = 34011;
    static constexpr uint32_t kClearCorrection = 34012;
    static constexpr uint32_t kInsertManual = 34013;
    static constexpr uint32_t kShowPassingInfo = 34016;
    static constexpr uint32_t kShowPassingPhoto = 34017;
    static constexpr uint32_t kShowCameraPhoto = 34018;
    // The keys of the operator lists' accelerators.
    static constexpr uint32_t kDeleteKey = 14581;
    static constexpr uint32_t kOpenKey = 14584;
    static constexpr uint32_t kSelectAllKey = 14636;
    // The switch entries' commands: this plus the entry's place in the sub-menu.
    static constexpr uint32_t kFirstSwitchCommand = 0x10000;
    // Run flag: the run is running.
    static constexpr uint32_t kRunRunning = 0x02;

    enum class Action {
        kNone,
        kDelete,
        kUndelete,
        kInvalidate,
        kValidate,
        kAssign,
        kUnassign,
        kModify,
        kSelectAll,
        kShowCompetitorPassings,
        kMakeUnrelated,
        kClearCorrection,
        kInsertManual,
        kShowPassingInfo,
        kShowPassingPhoto,
        kShowCameraPhoto,
        kSwitchTransponder,
    };
    struct Choice {
        Action action = Action::kNone;
        uint32_t competitorId = 0;  // the competitor to switch with
    };

    // A competitor of the run as the switch sub-menu lists it.
    struct Competitor {
        uint32_t id = 0;
        std::string number;
        std::string name;
        bool hidden = false;  // hidden from the result
        // The first transponder's translation or code; empty without a transponder.
        std::string transponder;
    };

    // What the menu is built for.
    struct Context {
        size_t selectedCount = 0;
        // The single selected row; null with several or none.
        const CRMLapViewRow* row = nullptr;
        uint32_t runFlags = 0;
        // Whether the server names a camera host.
        bool cameraHost = false;
        // Every competitor of the run, in the run's order.
        std::vector<Competitor> competitors;
    };

    // The entries, texts translated; empty with nothing selected.
    static std::vector<ZMenuItem> Build(const Context& context);
    // The meaning of a command the menu returned (0 or unknown: kNone), found in the entries.
    static Choice Resolve(const std::vector<ZMenuItem>& items, uint32_t command);
    // The meaning of a command that did not come from a menu (keys and the fixed ids).
    static Action ActionOf(uint32_t command);
    // The picture of an entry in the menu strip, or -1.
    static int ImageOf(uint32_t command);
};
