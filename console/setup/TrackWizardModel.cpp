/*
 * Holds the wizard's decisions as static functions that keep no state between calls. Pages gives
 * the page order of each mode, and the finish test follows from its last entry. For the section
 * page, RowsOf turns sections into text and combo box indices, and StoreSections turns the edited
 * rows back into flags and lengths. DisplayFlags and ExtraFlags are the way back for DisplayOf and
 * ExtraOf, so each pair has to change together.
 */
#include "console/setup/TrackWizardModel.h"

#include "console/setup/TrackLayout.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseSection.h"
#include "core/model/ModifySection.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The bits each combo box governs. StoreSections clears the whole mask before it sets the new
// choice, so the section's other flag bits survive.
constexpr uint8_t kDisplayFlags = CBaseSection::kShowSpeed | CBaseSection::kShowTimeAndSpeed;
constexpr uint8_t kExtraFlags = CBaseSection::kBestLap | CBaseSection::kPitInOut;

// Time alone has no bit of its own: it is the absence of both display bits, and an unknown value
// ends there too.
uint8_t DisplayFlags(int display) {
    switch (display) {
        case TrackWizardModel::kSpeed:
            return CBaseSection::kShowSpeed;
        case TrackWizardModel::kTimeAndSpeed:
            return CBaseSection::kShowTimeAndSpeed;
        default:
            return 0;
    }
}

uint8_t ExtraFlags(int extra) {
    switch (extra) {
        case TrackWizardModel::kBestLap:
            return CBaseSection::kBestLap;
        case TrackWizardModel::kPitSection:
            return CBaseSection::kPitInOut;
        default:
            return 0;
    }
}

}  // namespace

TrackWizardModel::Mode TrackWizardModel::ModeOf(bool editSettings, int32_t trackId) {
    if (editSettings) {
        return Mode::kEditSettings;
    }
    // The id -1 stands for no track yet. It does not matter when settings are edited, since that
    // case has already returned.
    return trackId == -1 ? Mode::kNewTrack : Mode::kExistingTrack;
}

std::vector<TrackWizardModel::Page> TrackWizardModel::Pages(Mode mode) {
    switch (mode) {
        case Mode::kEditSettings:
            return {Page::kTrack};
        case Mode::kExistingTrack:
            return {Page::kTrack, Page::kConfiguration, Page::kSections, Page::kFinish};
        case Mode::kNewTrack:
        default:
            return {Page::kTrack, Page::kConfiguration, Page::kSections, Page::kFinish,
                    Page::kCreate};
    }
}

// The same page can end one mode and not another: kFinish is last for an existing track, but a new
// track goes on to kCreate.
bool TrackWizardModel::IsFinishPage(Page page, Mode mode) {
    const std::vector<Page> pages = Pages(mode);
    return page == pages.back();
}

bool TrackWizardModel::IsTrackPageComplete(const std::string& name) {
    return !name.empty();
}

bool TrackWizardModel::IsConfigurationPageComplete(const CTrackLayout* chosen) {
    return chosen != nullptr;
}

bool TrackWizardModel::SkipsSectionPage(const CTrackLayout* chosen) {
    return chosen == nullptr || chosen->GetSectionCount() == 0;
}

bool TrackWizardModel::CanCancel(Page page, bool waitingForTrack, bool waitOverdue) {
    if (page == Page::kCreate && waitingForTrack) {
        return waitOverdue;
    }
    return true;
}

// Walks the layouts once in the order given and starts a header whenever the timeline count
// differs from the layout listed before. The input therefore has to be sorted by that count, or a
// count would get a second header. Counts 2, 2, 3 give header, layout, layout, header, layout, and
// choosing the last one selects index 4.
TrackWizardModel::Combo TrackWizardModel::FillLayouts(const std::vector<CTrackLayout*>& layouts,
                                                      int32_t direction,
                                                      const CTrackLayout* chosen) {
    Combo combo;
    // The caption names the direction the button switches to, not the one being listed.
    combo.buttonKey = direction == kCounterClockwise ? "lgButton_ShowClockwiseTracks"
                                                     : "lgButton_ShowCounterClockwiseTracks";
    bool first = true;
    size_t previousCount = 0;
    for (CTrackLayout* layout : layouts) {
        if (layout->GetDirection() != 0 && layout->GetDirection() != direction) {
            continue;
        }
        const size_t count = layout->GetTimelineCount();
        // The first flag is needed because previousCount starts at 0: a leading layout with no
        // timelines would otherwise get no header.
        if (first || count != previousCount) {
            combo.items.push_back({std::to_string(count) + " " +
                                       Text(count < 2 ? "lgLabel_Timeline" : "lgLabel_Timelines"),
                                   0, nullptr});
        }
        first = false;
        previousCount = count;
        if (layout == chosen) {
            // The size before the push is the index this layout is about to take.
            combo.selected = static_cast<int>(combo.items.size());
        }
        combo.items.push_back({layout->GetName(), 2, layout});
    }
    // Item 0 is a header whenever anything is listed, so the first layout is at 1.
    if (combo.selected < 0 && combo.items.size() >= 2) {
        combo.selected = 1;
    }
    // When the filter lists nothing, selected stays -1 and the caller's earlier choice is handed
    // back unchanged.
    combo.chosen = combo.selected >= 0 ? combo.items[static_cast<size_t>(combo.selected)].layout
                                       : const_cast<CTrackLayout*>(chosen);
    return combo;
}

int32_t TrackWizardModel::OtherDirection(int32_t direction) {
    return direction == kCounterClockwise ? kClockwise : kCounterClockwise;
}

// With both bits set, speed wins because it is tested first. ExtraOf likewise puts best lap before
// the pit section.
int TrackWizardModel::DisplayOf(uint8_t flags) {
    if ((flags & CBaseSection::kShowSpeed) != 0) {
        return kSpeed;
    }
    if ((flags & CBaseSection::kShowTimeAndSpeed) != 0) {
        return kTimeAndSpeed;
    }
    return kTime;
}

int TrackWizardModel::ExtraOf(uint8_t flags) {
    if ((flags & CBaseSection::kBestLap) != 0) {
        return kBestLap;
    }
    if ((flags & CBaseSection::kPitInOut) != 0) {
        return kPitSection;
    }
    return kNone;
}

std::vector<TrackWizardModel::SectionRow> TrackWizardModel::RowsOf(CTrackLayout& layout) {
    std::vector<SectionRow> rows;
    for (size_t i = 0; i < layout.GetSectionCount(); ++i) {
        const CModifySection* section = layout.GetSection(i);
        // A zero length reads "0.00000". Other lengths get the six significant digits of %g, so
        // 1234.5678 reads "1234.57".
        char length[64];
        std::snprintf(length, sizeof length, section->GetLength() == 0 ? "%0.5lf" : "%g",
                      section->GetLength());
        rows.push_back({section->GetShortName(), section->GetName(), DisplayOf(section->GetFlags()),
                        length, ExtraOf(section->GetFlags())});
    }
    return rows;
}

bool TrackWizardModel::StoreSections(CTrackLayout& layout, const std::vector<SectionRow>& rows,
                                     const std::vector<int>& firstDisplays, bool& displayChanged,
                                     QWidget* owner) {
    // Rows and sections are paired by position, and the shorter of the two ends the loop.
    for (size_t i = 0; i < rows.size() && i < layout.GetSectionCount(); ++i) {
        const SectionRow& row = rows[i];
        CModifySection* section = layout.GetSection(i);
        section->SetShortName(row.shortName);
        section->SetName(row.name);
        section->SetFlags(static_cast<uint8_t>((section->GetFlags() & ~kDisplayFlags) |
                                               DisplayFlags(row.display)));
        // strtod gives 0 for empty or non-numeric text and otherwise reads the leading number, so
        // "12 m" counts as 12.
        const double length = std::strtod(row.length.c_str(), nullptr);
        section->SetLength(length);
        // A speed is distance over time: both ways of showing one need the distance.
        if (row.display != kTime && !(length > 0)) {
            const CLanguages* languages = CLanguages::Current();
            const std::string text =
                languages != nullptr
                    ? languages->FormatText("lgMsgGeneral_Specify_Section_Length", row.name)
                    : "lgMsgGeneral_Specify_Section_Length";
            // The row's names, display bits and length are already stored here, while its extra
            // bits are not. displayChanged keeps the caller's value.
            ZServices::MessageBox().Show(owner, text, Text("lgTitle_Length_Required"),
                                         MB_OK | MB_ICONWARNING);
            return false;
        }
        section->SetFlags(
            static_cast<uint8_t>((section->GetFlags() & ~kExtraFlags) | ExtraFlags(row.extra)));
    }
    displayChanged = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row without a first display to compare with counts as changed.
        if (i >= firstDisplays.size() || rows[i].display != firstDisplays[i]) {
            displayChanged = true;
        }
    }
    return true;
}
