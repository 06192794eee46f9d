#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CBaseTrack;
class CDMComm;
class CDMDecoder;

// The rules of the decoder settings dialog, without widgets: which pages it has, what every
// label and combo shows, which tab shows which page, and the one decoder change that OK sends.
// The timing appliance manages the decoders: the operator chooses only the auxiliary inputs of
// the photocells and the external start and, for a Quarnet, its mode and slot. The change is made
// of the record as it was read, with only what the operator changed put in. User interface thread.
class DecoderSettingsModel {
public:
    enum Page : int { kTimelinePage = 0, kTimingPage = 1, kNetworkPage = 2, kDetailsPage = 3 };
    enum ComboId : int {
        kTimelineCombo,
        kLoop3Combo,
        kPhotocell1Combo,
        kPhotocell2Combo,
        kExternalStartCombo,
        kModeCombo,
        kSlotCombo,
        kComboCount,
    };
    // The item data of "Not used" in the timeline combos.
    static constexpr int64_t kNotUsed = -1;

    struct ComboItem {
        std::string text;
        int64_t data = 0;
    };
    struct Combo {
        std::vector<ComboItem> items;
        int selection = -1;
        bool shown = true;
        bool enabled = true;
    };
    // Why OK leaves the dialog open.
    struct Refusal {
        std::string text;
        std::string caption;
    };
    struct OkResult {
        // The change went out and the dialog closes.
        bool close = false;
        std::optional<Refusal> refusal;
    };

    // The record and the track (null when opened without one) are read once; master tells
    // whether the server holds the appliance's master role.
    DecoderSettingsModel(const CDMDecoder& record, CBaseTrack* track, bool master);

    // "Settings of <name> <version> <date>", the title and the window caption.
    const std::string& GetTitle() const { return m_title; }
    // The device's IPv4 address, dotted.
    const std::string& GetAddress() const { return m_address; }

    // The pages present, in tab order, and each one's caption.
    const std::vector<Page>& GetPages() const { return m_pages; }
    static std::string PageCaption(Page page);
    int GetSelectedTab() const { return m_selectedTab; }
    Page GetShownPage() const { return m_shownPage; }
    // The operator chose a tab. A device that is not connected keeps the page shown and the
    // selection goes to the last tab.
    void SelectTab(int tab);

    // The timeline page's first label, "Timeline:" or, for a decoder with a third loop,
    // "Timeline (loop 1 and 2)"; the loop-3 label; whether the labels and combos show.
    const std::string& GetTimelineLabel() const { return m_timelineLabel; }
    const std::string& GetLoop3Label() const { return m_loop3Label; }

    const Combo& GetCombo(ComboId id) const { return m_combos[id]; }
    // The operator chose the combo's item (-1 none).
    void Select(ComboId id, int index);

    // The network page's texts, which the operator may edit.
    const std::string& GetAddressText() const { return m_addressText; }
    const std::string& GetMaskText() const { return m_maskText; }
    void SetAddressText(const std::string& text) { m_addressText = text; }
    void SetMaskText(const std::string& text) { m_maskText = text; }

    // The role changed: the Quarnet's mode and slot are editable only on the master.
    void SetMasterRole(bool master);

    // OK: refuses an address that does not parse (nothing is queued then); otherwise queues one
    // change of the decoder with the operator's choices and sends it.
    OkResult OnOK(CDMComm& comm) const;
    // Writes the operator's choices into a change of the record; a timeline combo without a
    // selection is reported and its page left out.
    std::optional<ComboId> Apply(CDMDecoder& change) const;

private:
    void FillTimelines(CBaseTrack* track);
    void FillInputs(const CDMDecoder& record);
    void FillQuarnet(const CDMDecoder& record, bool master);
    bool Changed(ComboId id) const;
    int64_t SelectedData(ComboId id) const;
    std::string TimelineNameOf(int64_t id) const;

    uint32_t m_decoderId;
    bool m_connected;
    bool m_quarnet;
    int32_t m_type;
    bool m_hasTrack;
    std::string m_title;
    std::string m_address;
    std::vector<Page> m_pages;
    int m_selectedTab = 0;
    Page m_shownPage = kNetworkPage;
    std::string m_timelineLabel;
    std::string m_loop3Label;
    std::array<Combo, kComboCount> m_combos;
    std::array<int, kComboCount> m_initialSelection{};
    // The track's timelines: id and name.
    std::vector<std::pair<int64_t, std::string>> m_timelines;
    std::string m_addressText;
    std::string m_maskText;
    std::string m_initialAddress;
    std::string m_initialMask;
};
