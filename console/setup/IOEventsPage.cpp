/*
 * Shows the I/O terminal, the restriction switch and the event of each channel, and passes the
 * operator's choices straight to the page model. In the other direction the model's change handler
 * calls ShowValues, which rewrites the controls with their signals blocked, so that a refresh is
 * not taken for a choice. The handler is set only once the controls exist and is removed when the
 * page goes.
 */
#include "console/setup/IOEventsPage.h"

#include "console/setup/IOEventsPageModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
using M = IOEventsPageModel;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr int kRowHeight = 16;

// The text for a terminal id the list cannot name. Without a language table it falls back to
// English: id 12 gives "Unknown name (12)".
std::string UnknownTerminalText(int32_t id) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText("razavLabel_UnknownIOTerminalName", id)
                                : "Unknown name (" + std::to_string(id) + ")";
}

}  // namespace

unsigned IOEventsPage::RegisterTemplate() {
    std::vector<ZDialogTemplate::Control> controls = {
        At(kGroupId, Kind::kGroupBox, "", 5, 5, 270, 200),
        At(kRestrictId, Kind::kCheckBox, "lgLabel_Restrict_Flags", 14, 20, 250, 10),
        At(kDeviceLabelId, Kind::kStatic, "", 14, 38, 80, 10),
        At(kDeviceId, Kind::kComboBox, "", 100, 36, 160, 14),
        At(kFlagGroupId, Kind::kGroupBox, "lgLabel_FlagIO", 12, 56, 256, 143),
    };
    // Channels count from 1 here, giving combo ids 101 to 108 and label ids 201 to 208. The last
    // row starts at 68 + 7 * 16 = 180 and ends at 194, within the flag group's lower edge at 199.
    for (int channel = 1; channel <= M::kChannels; ++channel) {
        const int top = 56 + 12 + (channel - 1) * kRowHeight;
        controls.push_back(At(kFirstLabelId + channel, Kind::kStatic, "", 22, top + 2, 70, 10));
        controls.push_back(At(kFirstChannelId + channel, Kind::kComboBox, "", 100, top, 160, 14));
    }
    RegisterPage(kTemplateId, std::move(controls));
    return kTemplateId;
}

IOEventsPage::IOEventsPage(IOEventsPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

IOEventsPage::~IOEventsPage() {
    // The handler captures this page, and the model outlives it; a server answer arriving later
    // would otherwise call into a destroyed widget.
    m_model.SetChangeHandler({});
}

void IOEventsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetKeyText(kDeviceLabelId, "razavLabel_IODevice");
    // The channel labels are numbered: "Channel 1" to "Channel 8".
    for (int channel = 1; channel <= M::kChannels; ++channel) {
        Item<QLabel>(kFirstLabelId + channel)
            .setText(QString::fromStdString(CLanguages::CurrentText("lgHeader_Channel") + " " +
                                            std::to_string(channel)));
    }
    for (int channel = 0; channel < M::kChannels; ++channel) {
        // The model counts channels from 0 and the control ids from 1, so channel 0 is control
        // 101.
        auto& combo = Item<CUTF8ComboBox>(kFirstChannelId + channel + 1);
        for (uint32_t code = 0; code < M::kEventCount; ++code) {
            // Events are added in code order, and ShowValues relies on this when it uses a code as
            // the row to select.
            const int row = combo.AddStringUtf8(CLanguages::CurrentText(M::kEventKeys[code]));
            combo.SetItemData(row, code);
        }
        // Connected after the filling: Qt makes the first item added to an empty combo box current
        // and signals it, which would store code 0 in the channel.
        connect(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, channel, &combo](int index) {
                    // Index -1 means no choice; the stored code then stays as it is.
                    if (index >= 0) {
                        m_model.SetEvent(channel, static_cast<uint32_t>(combo.GetItemData(index)));
                    }
                });
    }
    connect(&Item<CUTF8ComboBox>(kDeviceId), QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, [this](int index) { m_model.SelectDevice(index); });
    connect(&Item<QCheckBox>(kRestrictId), &QCheckBox::toggled, this,
            [this](bool on) { m_model.SetRestrict(on); });
    m_model.SetChangeHandler([this] { ShowValues(); });
    // Changes made before the handler was set were reported to nobody, so the first display is
    // requested directly.
    ShowValues();
}

void IOEventsPage::ShowValues() {
    Item<QGroupBox>(kGroupId).setTitle(
        QString::fromStdString(CLanguages::CurrentText(m_model.GetCaptionKey())));
    auto& devices = Item<CUTF8ComboBox>(kDeviceId);
    {
        // Clearing and refilling move the current index; unblocked, those signals would reach
        // SelectDevice and replace the chosen terminal.
        const QSignalBlocker quiet(&devices);
        devices.clear();
        for (const M::Device& device : m_model.GetDevices()) {
            std::string text = device.name;
            // The entry without a terminal has two readings: a terminal the server named but the
            // model flags as unknown, or none in use.
            if (device.id == M::kNoTerminal) {
                text = m_model.ShowsUnknownTerminal()
                           ? UnknownTerminalText(m_model.GetUnknownTerminal())
                           : CLanguages::CurrentText("lgLabel_Not_Used");
            }
            // Rows keep the order of GetDevices, so the model's device index is also the combo box
            // row.
            const int row = devices.AddStringUtf8(text);
            devices.SetItemData(row, device.id);
        }
        devices.SetCurSel(m_model.GetDeviceIndex());
    }
    {
        auto& restrict = Item<QCheckBox>(kRestrictId);
        const QSignalBlocker quiet(&restrict);
        restrict.setChecked(m_model.GetRestrict());
    }
    const bool enabled = m_model.IsEnabled();
    devices.setEnabled(enabled);
    Item<QCheckBox>(kRestrictId).setEnabled(enabled);
    for (int channel = 0; channel < M::kChannels; ++channel) {
        auto& combo = Item<CUTF8ComboBox>(kFirstChannelId + channel + 1);
        const QSignalBlocker quiet(&combo);
        const uint32_t code = m_model.GetEvent(channel);
        // The server holds -1 for a channel never bound, and raises nothing on it: it shows
        // "Not Used". Any other code this console does not know shows no choice. Either is sent
        // back as it came unless the operator chooses.
        combo.SetCurSel(code < M::kEventCount      ? static_cast<int>(code)
                        : code == M::kUnboundEvent ? 0
                                                   : -1);
        combo.setEnabled(enabled);
    }
}
