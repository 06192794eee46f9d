#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Why a page of the general settings dialog refuses its values: the message box's caption and
// text keys, the text's values, the page and the field to give the focus back to (-1: none).
struct SettingsRefusal {
    int page = -1;
    int field = -1;
    std::string captionKey;
    std::string textKey;
    std::vector<std::string> args;
};

// The rules of one page of the general settings dialog, without its widgets: it reads what it
// shows from the console's mirrors, says whether the values the operator left are acceptable,
// and sends them. The dialog asks every page to validate before any page applies, so a refusal
// leaves every setting unsent. User interface thread.
class SettingsPageModel {
public:
    virtual ~SettingsPageModel() = default;

    // Fills the page's values from the mirrors; the values the operator has not changed are
    // what Apply compares with.
    virtual void Read() = 0;
    virtual std::optional<SettingsRefusal> Validate() const { return std::nullopt; }
    // Sends what differs from the mirrors (or queues it for the dialog's commit).
    virtual void Apply() = 0;
    // The dialog was cancelled: drops whatever the page queued and did not send.
    virtual void Discard() {}
};

// The low 32 bits of a setting read as a 64-bit value; an unset key gives -1.
inline int32_t SettingLow32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
}
