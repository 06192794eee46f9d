#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTrackLayout;
class QWidget;

// The rules of the track configuration wizard apart from its pages: which pages it has in which
// mode, when each page may be left, how the configurations are listed for a driving direction,
// and the sections the operator edited written back into the chosen configuration (a section
// that shows a speed needs a length). Qt-free; user interface thread.
class TrackWizardModel {
public:
    enum class Mode { kNewTrack, kExistingTrack, kEditSettings };
    enum class Page { kTrack, kConfiguration, kSections, kFinish, kCreate };
    // The display and extra choices of a section, in the combo boxes' order.
    enum Display : int { kTime = 0, kSpeed = 1, kTimeAndSpeed = 2 };
    enum Extra : int { kNone = 0, kBestLap = 1, kPitSection = 2 };
    // Directions of a configuration: none, clockwise, counter-clockwise.
    static constexpr int32_t kClockwise = 1;
    static constexpr int32_t kCounterClockwise = 2;

    static Mode ModeOf(bool editSettings, int32_t trackId);
    static std::vector<Page> Pages(Mode mode);
    // Whether the page ends the wizard (Finish instead of Next).
    static bool IsFinishPage(Page page, Mode mode);
    // Next: the track needs a name, the configuration page a chosen configuration.
    static bool IsTrackPageComplete(const std::string& name);
    static bool IsConfigurationPageComplete(const CTrackLayout* chosen);
    // The section page is passed over when there is nothing on it.
    static bool SkipsSectionPage(const CTrackLayout* chosen);
    // While the create page waits for the new track, Cancel opens only once the server is late.
    static bool CanCancel(Page page, bool waitingForTrack, bool waitOverdue);

    // One item of the configuration combo box: a header ("2 Timelines", no layout) or a layout.
    struct ComboItem {
        std::string text;
        int indent = 0;
        CTrackLayout* layout = nullptr;
    };
    struct Combo {
        std::vector<ComboItem> items;
        int selected = -1;
        CTrackLayout* chosen = nullptr;  // the layout to choose; null when none
        std::string buttonKey;           // the direction button's caption
    };
    // The layouts, sorted as the item sorts them, listed for the direction filter: those without
    // a direction or of that direction, under one header per timeline count. The chosen layout
    // stays selected when listed, else the first listed one is chosen.
    static Combo FillLayouts(const std::vector<CTrackLayout*>& layouts, int32_t direction,
                             const CTrackLayout* chosen);
    // The filter the direction button switches to.
    static int32_t OtherDirection(int32_t direction);

    // One row of the section page as the operator left it.
    struct SectionRow {
        std::string shortName;
        std::string name;
        int display = kTime;
        std::string length;  // as typed
        int extra = kNone;
    };
    static int DisplayOf(uint8_t flags);
    static int ExtraOf(uint8_t flags);
    // The rows of the layout's sections, in the layout's order.
    static std::vector<SectionRow> RowsOf(CTrackLayout& layout);
    // Writes the rows into the layout's sections at the same positions. A section that shows a
    // speed without a length is refused with a message naming it: the rows before it keep their
    // new values and the result is false. displayChanged tells whether any row's display choice
    // differs from the first ones.
    static bool StoreSections(CTrackLayout& layout, const std::vector<SectionRow>& rows,
                              const std::vector<int>& firstDisplays, bool& displayChanged,
                              QWidget* owner);
};
