/*
 * Turns one decoder record into pages, labels and combo contents, and turns the operator's choices
 * back into a decoder change. The constructor fills the combos, picks the items that match the
 * record and then stores those selections as the baseline. Select, SelectTab and the text setters
 * alter only the model's own state. OnOK checks both network texts, asks the client for a change
 * object, lets Apply write the differences from the baseline into it and commits.
 */
#include "console/decoders/DecoderSettingsModel.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/DMDecoder.h"
#include "core/model/ModifyDecoder.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr uint8_t kQuarnetClass = 2;
constexpr int kMaxSlots = 8;

// Without a current language the key itself is returned and the argument is dropped.
std::string WithArgument(const std::string& key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : key;
}

bool HasThirdLoop(int32_t type) {
    return type == 4 || type == 6;
}

// The dotted form as the record holds it (network byte order); false for any other text.
bool ParseIpAddress(const std::string& text, uint32_t& address) {
    in_addr parsed{};
    // inet_pton returns 1 only for a complete dotted address, so "10.0.0" fails and leaves the
    // caller's address untouched.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        return false;
    }
    std::memcpy(&address, &parsed.s_addr, sizeof address);
    return true;
}

// Codes 0 and 1 both mean one slot; any code not listed, 3 for instance, gives the full eight.
int SlotCount(uint8_t code) {
    switch (code) {
        case 0:
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 4;
        default:
            return kMaxSlots;
    }
}

// Gives the position of the first item with that data, or -1, which is also how a combo says that
// nothing is selected.
int IndexOfData(const DecoderSettingsModel::Combo& combo, int64_t data) {
    for (size_t i = 0; i < combo.items.size(); ++i) {
        if (combo.items[i].data == data) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

DecoderSettingsModel::DecoderSettingsModel(const CDMDecoder& record, CBaseTrack* track, bool master)
    : m_decoderId(record.GetId()),
      m_connected(record.GetConnectionState() != 0),
      m_quarnet(record.GetKind() == kQuarnetClass),
      m_type(record.GetType()),
      m_hasTrack(track != nullptr),
      m_title(WithArgument("lgLabel_Settings_Of",
                           record.GetName() + " " + record.GetVersion() + " " + record.GetText2())),
      m_address(record.GetIpAddressText()),
      m_addressText(record.GetIpAddressText()),
      m_maskText(record.GetSubnetMaskText()),
      m_initialAddress(m_addressText),
      m_initialMask(m_maskText) {
    // A connected decoder gets timeline, timing and network, a connected Quarnet network and
    // details. Without a connection the first two are left out, so a plain decoder has the network
    // page alone. The list is never empty, which front() below needs.
    if (m_connected && !m_quarnet) {
        m_pages = {kTimelinePage, kTimingPage};
    }
    m_pages.push_back(kNetworkPage);
    if (m_quarnet) {
        m_pages.push_back(kDetailsPage);
    }
    m_shownPage = m_pages.front();

    m_timelineLabel = HasThirdLoop(m_type) ? LanguageText("lgLabel_Timeline_Loop1and2")
                                           : LanguageText("lgLabel_Timeline") + ":";
    m_loop3Label = LanguageText("lgLabel_Timeline_Loop3") + ":";
    FillTimelines(track);
    // The cast to a signed value makes a stored 0xFFFFFFFF compare as -1, the kNotUsed that Apply
    // writes in that form. FillTimelines must have run, as the search goes through its items.
    m_combos[kTimelineCombo].selection =
        IndexOfData(m_combos[kTimelineCombo], static_cast<int32_t>(record.GetTimelineId()));
    m_combos[kLoop3Combo].selection =
        IndexOfData(m_combos[kLoop3Combo], static_cast<int32_t>(record.GetSecondTimelineId()));
    // "Not used" goes after the track's timelines and is picked when the record's id matched none:
    // with two timelines it is item 2. The timeline combo of a decoder without a third loop does
    // not get it, so its selection can stay -1, which Apply reports.
    if (m_hasTrack) {
        const ComboItem notUsed{LanguageText("lgLabel_NotUsed"), kNotUsed};
        for (ComboId id : {kLoop3Combo, kTimelineCombo}) {
            if (id == kTimelineCombo && !HasThirdLoop(m_type)) {
                continue;
            }
            Combo& combo = m_combos[id];
            combo.items.push_back(notUsed);
            if (combo.selection < 0) {
                combo.selection = static_cast<int>(combo.items.size()) - 1;
            }
        }
    }
    FillInputs(record);
    FillQuarnet(record, master);
    // The baseline is taken after all fallbacks are set, so a selection the constructor chose
    // itself does not count as the operator's change.
    for (size_t i = 0; i < m_combos.size(); ++i) {
        m_initialSelection[i] = m_combos[i].selection;
    }
}

void DecoderSettingsModel::FillTimelines(CBaseTrack* track) {
    Combo& first = m_combos[kTimelineCombo];
    Combo& loop3 = m_combos[kLoop3Combo];
    first.shown = m_hasTrack;
    loop3.shown = m_hasTrack && HasThirdLoop(m_type);
    // The appliance assigns the loops: the timelines are shown for reference only.
    first.enabled = false;
    loop3.enabled = false;
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        const ComboItem item{timeline->GetShortName() + " - " + timeline->GetName(),
                             static_cast<int64_t>(timeline->GetId())};
        first.items.push_back(item);
        loop3.items.push_back(item);
        // The plain name is kept apart because the item text also carries the short name, while
        // Apply writes the name alone.
        m_timelines.emplace_back(timeline->GetId(), timeline->GetName());
    }
}

void DecoderSettingsModel::FillInputs(const CDMDecoder& record) {
    const uint32_t values[] = {record.GetPhotocell1Input(), record.GetPhotocell2Input(),
                               record.GetStartPulseInput()};
    const ComboId ids[] = {kPhotocell1Combo, kPhotocell2Combo, kExternalStartCombo};
    for (size_t i = 0; i < 3; ++i) {
        Combo& combo = m_combos[ids[i]];
        combo.items = {{LanguageText("lgCombo_Not_Used"), 0},
                       {LanguageText("lgCombo_Auxillary_1"), 1},
                       {LanguageText("lgCombo_Auxillary_2"), 2},
                       {LanguageText("lgCombo_Auxillary_3"), 3}};
        // An input outside 0 to 3 is shown as "Not used". As this happens before the baseline is
        // stored, Apply leaves the record's value alone until another item is chosen.
        const int index = IndexOfData(combo, values[i]);
        combo.selection = index >= 0 ? index : 0;
    }
}

void DecoderSettingsModel::FillQuarnet(const CDMDecoder& record, bool master) {
    Combo& mode = m_combos[kModeCombo];
    mode.items = {{LanguageText("lgLabel_Idle"), 0},
                  {LanguageText("lgLabel_Broadcast"), 1},
                  {LanguageText("lgLabel_Diagnostics"), 2}};
    // A mode outside 0 to 2 leaves the combo without a selection, and Apply then writes no mode.
    mode.selection = IndexOfData(mode, record.GetQuarnetMode());
    Combo& slot = m_combos[kSlotCombo];
    // Slots count from 0 in the data and from 1 in the text: code 2 gives the data 0 and 1, passed
    // to the text as 1 and 2.
    for (int i = 0; i < SlotCount(record.GetQuarnetGroupValue()); ++i) {
        const CLanguages* languages = CLanguages::Current();
        std::string text = languages != nullptr
                               ? languages->FormatText("lgLabel_Slot_Number", i + 1)
                               : "lgLabel_Slot_Number";
        slot.items.push_back({std::move(text), i});
    }
    slot.selection = IndexOfData(slot, record.GetQuarnetValue());
    slot.shown = false;
    SetMasterRole(master);
}

std::string DecoderSettingsModel::PageCaption(Page page) {
    switch (page) {
        case kTimelinePage:
            return LanguageText("lgLabel_Timeline");
        case kTimingPage:
            return LanguageText("lgLabel_Timing");
        case kNetworkPage:
            return LanguageText("lgLabel_Network");
        case kDetailsPage:
            return LanguageText("lgLabel_Details");
    }
    return {};
}

void DecoderSettingsModel::SelectTab(int tab) {
    // Also catches the -1 that a Qt tab bar reports when it has no current tab.
    if (tab < 0 || tab >= static_cast<int>(m_pages.size())) {
        return;
    }
    // An unconnected Quarnet has the tabs network and details: a click on either selects tab 1,
    // while the network page stays shown.
    if (!m_connected) {
        m_selectedTab = static_cast<int>(m_pages.size()) - 1;
        return;
    }
    m_selectedTab = tab;
    m_shownPage = m_pages[static_cast<size_t>(tab)];
}

void DecoderSettingsModel::Select(ComboId id, int index) {
    Combo& combo = m_combos[id];
    // Any index outside the items is stored as -1, so SelectedData can index the items without a
    // further check.
    combo.selection = index >= 0 && index < static_cast<int>(combo.items.size()) ? index : -1;
}

void DecoderSettingsModel::SetMasterRole(bool master) {
    m_combos[kModeCombo].enabled = master;
    m_combos[kSlotCombo].enabled = master;
}

bool DecoderSettingsModel::Changed(ComboId id) const {
    // Compares positions, not data, which works because the items stay as the constructor filled
    // them. Choosing another item and then the first one again counts as no change.
    return m_combos[id].selection != m_initialSelection[id];
}

int64_t DecoderSettingsModel::SelectedData(ComboId id) const {
    const Combo& combo = m_combos[id];
    return combo.selection >= 0 ? combo.items[static_cast<size_t>(combo.selection)].data : kNotUsed;
}

std::string DecoderSettingsModel::TimelineNameOf(int64_t id) const {
    for (const auto& [timelineId, name] : m_timelines) {
        if (timelineId == id) {
            return name;
        }
    }
    return {};
}

// Writes only fields that differ from the baseline, so everything else in the change stays as the
// client supplied it. The result names the first shown timeline combo without a selection, or is
// empty.
std::optional<DecoderSettingsModel::ComboId> DecoderSettingsModel::Apply(CDMDecoder& change) const {
    std::optional<ComboId> dropDown;
    uint32_t address = 0;
    if (m_addressText != m_initialAddress && ParseIpAddress(m_addressText, address)) {
        change.SetIpAddress(address);
    }
    if (m_maskText != m_initialMask && ParseIpAddress(m_maskText, address)) {
        change.SetSubnetMask(address);
    }
    // An unconnected device has no timeline or timing page, so only its network fields can change.
    if (!m_connected) {
        return dropDown;
    }
    if (!m_quarnet && m_hasTrack) {
        for (ComboId id : {kTimelineCombo, kLoop3Combo}) {
            if (m_combos[id].shown && m_combos[id].selection < 0 && !dropDown) {
                dropDown = id;
            }
        }
        // The record's timelines go back unchanged unless the operator chose others.
        if (!dropDown && (Changed(kTimelineCombo) || Changed(kLoop3Combo))) {
            // Both ids are written even when one combo changed. If the first is kNotUsed and loop
            // 3 holds timeline 12, the fields become 0xFFFFFFFF and 12, and the name is that of
            // timeline 12.
            const int64_t first = SelectedData(kTimelineCombo);
            const int64_t loop3 = SelectedData(kLoop3Combo);
            change.SetTimelineId(static_cast<uint32_t>(first));
            change.SetSecondTimelineId(static_cast<uint32_t>(loop3));
            change.SetTimelineName(TimelineNameOf(first != kNotUsed ? first : loop3));
        }
    }
    if (!m_quarnet) {
        if (Changed(kPhotocell1Combo)) {
            change.SetPhotocell1Input(static_cast<uint32_t>(SelectedData(kPhotocell1Combo)));
        }
        if (Changed(kPhotocell2Combo)) {
            change.SetPhotocell2Input(static_cast<uint32_t>(SelectedData(kPhotocell2Combo)));
        }
        if (Changed(kExternalStartCombo)) {
            change.SetStartPulseInput(static_cast<uint32_t>(SelectedData(kExternalStartCombo)));
        }
    } else {
        // The selection can stand for the data here, as the mode items carry 0, 1 and 2 in order.
        if (Changed(kModeCombo) && m_combos[kModeCombo].selection >= 0) {
            change.SetQuarnetMode(static_cast<uint8_t>(m_combos[kModeCombo].selection));
        }
        // Without the check on the selection, kNotUsed would be cast to slot 255.
        if (Changed(kSlotCombo) && m_combos[kSlotCombo].selection >= 0) {
            change.SetQuarnetValue(static_cast<uint8_t>(SelectedData(kSlotCombo)));
        }
    }
    return dropDown;
}

DecoderSettingsModel::OkResult DecoderSettingsModel::OnOK(CDMComm& comm) const {
    OkResult result;
    uint32_t address = 0;
    // Both texts are checked, changed or not, before the client is asked for a change, so a
    // refusal leaves nothing queued. The message quotes the first text that fails.
    for (const std::string* text : {&m_addressText, &m_maskText}) {
        if (!ParseIpAddress(*text, address)) {
            result.refusal = Refusal{WithArgument("lgMsgGeneral_Invalid_IP_Address", *text),
                                     LanguageText("lgTitle_Invalid_IP_Address")};
            return result;
        }
    }
    // When the client gives no change object, nothing is applied, but the commit and the close
    // still follow.
    if (CModifyDecoder* change = comm.ModifyDecoder(m_decoderId)) {
        Apply(*change);
    }
    comm.CommitChanges();
    result.close = true;
    return result;
}
