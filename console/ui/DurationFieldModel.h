#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A time value in microseconds (a duration or a time of day) as the duration editor shows and
// edits it: fields for hours, minutes, seconds and a decimal fraction between literal texts,
// keys that step a field, drop its last digit or scroll a typed digit in from the right, and the
// wrap at the editor's limit of 99:59:59.999999. Values of 51 days or more (times of day since
// 1970) show only their time of day; the whole days are kept apart and given back. Widget-free;
// CZelDateTimeCtrl shows it and forwards its keys.
class DurationFieldModel {
public:
    enum class Field { kHours, kMinutes, kSeconds, kFraction };
    enum class Key { kUp, kDown, kBackspace, kDelete, kDigit };

    // A field's place in Text().
    struct FieldSpan {
        Field field;
        size_t start;
        size_t length;
    };

    // The value that stands for "no time".
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr int64_t kLimitUs = 359'999'999'999;
    static constexpr int64_t kDaySplitUs = 4'406'400'000'000;  // 51 days
    static constexpr int64_t kDayUs = 86'400'000'000;

    DurationFieldModel();

    // The fields shown (hours need minutes; without both minutes and seconds only the seconds)
    // and the digits of the fraction (0 to 4; 0 shows no fraction).
    void SetDurationFormat(bool showHours, bool showMinutes, bool showSeconds, int precision);
    // The field layout: runs of "X" for the fields (4 hours, 3 minutes, 2 seconds, 1 fraction)
    // between quoted literal texts.
    const std::string& GetFormat() const { return m_format; }
    int GetPrecision() const { return m_precision; }

    void SetAllowNegative(bool allow) { m_allowNegative = allow; }
    bool GetAllowNegative() const { return m_allowNegative; }

    void SetDuration(int64_t valueUs);
    int64_t GetDuration() const { return m_dayPart + m_shown; }
    int64_t GetShownValue() const { return m_shown; }
    int64_t GetDayPart() const { return m_dayPart; }

    std::string FieldText(Field field) const;
    // The text whose width a field is given: "-00" for the hours, "123" for a fraction of three
    // digits ("1234" for the others), "00" for minutes and seconds.
    std::string WidthSample(Field field) const;
    // The whole text as the format lays it out, and where its fields lie.
    std::string Text() const;
    std::vector<FieldSpan> Fields() const;
    // The text with every field's width sample in place of its value: what the editor's width
    // must hold.
    std::string WidestText() const;
    // The part of Text() shown highlighted: the current field while the editor is enabled;
    // nothing (length 0) while it is disabled, so it looks like any other disabled field, or
    // when the field is not shown.
    FieldSpan Highlight(Field current, bool enabled) const;

    // A key in a field; digit (0 to 9) only for Key::kDigit. False when the key was ignored
    // (Down at zero without negative values), true when it changed what is shown.
    bool KeyDown(Field field, Key key, int digit = 0);

private:
    int64_t FieldUnit(Field field) const;
    // Lays the format out with the fields' texts (or their width samples); the fields' places
    // when spans is given.
    std::string Layout(std::vector<FieldSpan>* spans, bool samples) const;
    int64_t Wrap(int64_t value) const;

    std::string m_format;
    int64_t m_shown = 0;
    int64_t m_dayPart = 0;
    bool m_allowNegative = false;
    int m_precision = 3;
};
