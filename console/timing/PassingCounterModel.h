#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CBasePassing;
class CDMCommInterface;

// The rules of the passing counter without widgets: which live passings count (those of the
// start/finish and pit start/finish decoders, and of decoders the decoder list does not hold,
// while the server reports a current run), the count from 0 to 99 and round to 0 again, and the
// beep box's state against the stored setting and the beep's readiness.
class PassingCounterModel {
public:
    static constexpr uint32_t kStartFinish = 0x101;
    static constexpr uint32_t kPitStartFinish = 0x401;
    static constexpr int kHighest = 99;

    struct BeepBox {
        bool checked = false;
        bool enabled = true;
    };

    // The decoder list the passings' decoders are looked up in; may be null (then every decoder
    // is missing from the list, and its passings count).
    explicit PassingCounterModel(CDMCommInterface* decoders = nullptr) : m_decoders(decoders) {}

    void SetCurrentRun(bool present) { m_hasCurrentRun = present; }
    bool HasCurrentRun() const { return m_hasCurrentRun; }
    // A live passing: true when it was counted.
    bool OnPassing(const CBasePassing& passing);
    // Whether a passing of that decoder counts, whatever the run.
    bool CountsDecoder(uint32_t decoderId) const;
    void Reset() { m_count = 0; }
    int GetCount() const { return m_count; }
    // The count as the counter shows it ("%2d").
    std::string CountText() const;

    // The box at start-up: the stored setting when the beep is ready; cleared and disabled when
    // it is not.
    static BeepBox InitialBox(int storedSetting, bool beepReady);
    // What goes back to the stored setting when the window closes; nothing when the beep was
    // never ready, so a computer without sound keeps the operator's choice.
    static std::optional<int> SettingToSave(bool beepReady, bool checked);

private:
    CDMCommInterface* m_decoders;
    bool m_hasCurrentRun = false;
    int m_count = 0;
};
