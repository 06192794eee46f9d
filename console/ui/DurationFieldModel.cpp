/*
 * Keeps a time value as whole days plus a shown remainder, and turns the remainder into text and
 * key presses into a new remainder. SetDurationFormat builds a format string that Layout walks for
 * the text, the field positions and the width sample alike, so these follow the same format.
 * KeyDown does its arithmetic on the whole remainder in microseconds and passes the result through
 * Wrap. The day part changes only in SetDuration, and GetDuration adds it back.
 */
#include "console/ui/DurationFieldModel.h"

#include <algorithm>

namespace {

constexpr int64_t kHourUs = 3'600'000'000;
constexpr int64_t kMinuteUs = 60'000'000;
constexpr int64_t kSecondUs = 1'000'000;

int64_t Magnitude(int64_t value) {
    return value < 0 ? -value : value;
}

// Pads but does not cut: 120 hours, which SetDuration accepts, read "120".
std::string TwoDigits(int64_t value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? std::string(2 - text.size(), '0') + text : text;
}

int64_t PowerOfTen(int exponent) {
    int64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// The length of a run only identifies the field and is not its digit count, so the runs written by
// SetDurationFormat must match these cases.
DurationFieldModel::Field FieldOfRun(size_t length) {
    switch (length) {
        case 4:
            return DurationFieldModel::Field::kHours;
        case 3:
            return DurationFieldModel::Field::kMinutes;
        case 2:
            return DurationFieldModel::Field::kSeconds;
        default:
            return DurationFieldModel::Field::kFraction;
    }
}

}  // namespace

DurationFieldModel::DurationFieldModel() {
    SetDurationFormat(true, true, true, 3);
}

void DurationFieldModel::SetDurationFormat(bool showHours, bool showMinutes, bool showSeconds,
                                           int precision) {
    m_precision = std::clamp(precision, 0, 4);
    if (showHours)
        m_format = showSeconds ? "' 'XXXX':'XXX':'XX" : "' 'XXXX':'XXX";
    else if (showMinutes && showSeconds)
        m_format = "' 'XXX':'XX";
    else
        m_format = "' 'XX";
    if (m_precision > 0)
        m_format += "'.'X";
}

void DurationFieldModel::SetDuration(int64_t valueUs) {
    // Must be tested first: kNoTime is the largest 64-bit value and would otherwise be split into
    // days.
    if (valueUs == kNoTime) {
        m_shown = 0;
        m_dayPart = 0;
    } else if (valueUs >= kDaySplitUs) {
        // The division drops the time of day: 52 days and 1 hour give a day part of 52 days and 1
        // hour shown.
        m_dayPart = valueUs / kDayUs * kDayUs;
        m_shown = valueUs - m_dayPart;
    } else {
        m_shown = valueUs;
        m_dayPart = 0;
    }
}

int64_t DurationFieldModel::FieldUnit(Field field) const {
    switch (field) {
        case Field::kHours:
            return kHourUs;
        case Field::kMinutes:
            return kMinuteUs;
        case Field::kSeconds:
            return kSecondUs;
        case Field::kFraction:
            break;
    }
    // One step of the last fraction digit: 1000 microseconds at precision 3, 100 at precision 4.
    return m_precision >= 1 ? PowerOfTen(6 - m_precision) : 1;
}

std::string DurationFieldModel::FieldText(Field field) const {
    const int64_t value = m_shown;
    switch (field) {
        case Field::kHours:
            // The sign comes from the whole value, not from the hours, so minus 30 minutes reads
            // "-00" here and "30" in the minutes.
            return (value < 0 ? "-" : "") + TwoDigits(Magnitude(value / kHourUs));
        case Field::kMinutes:
            return TwoDigits(Magnitude(value / kMinuteUs % 60));
        case Field::kSeconds:
            return TwoDigits(Magnitude(value / kSecondUs % 60));
        case Field::kFraction:
            break;
    }
    // Cut, not rounded, then padded on the left: at precision 3, 234567 microseconds give "234"
    // and 5000 give "005".
    const std::string digits = std::to_string(Magnitude(value % kSecondUs) / FieldUnit(field));
    const size_t width = static_cast<size_t>(std::max(m_precision, 1));
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

std::string DurationFieldModel::WidthSample(Field field) const {
    switch (field) {
        case Field::kHours:
            return "-00";
        case Field::kFraction:
            return m_precision == 3 ? "123" : "1234";
        case Field::kMinutes:
        case Field::kSeconds:
            break;
    }
    return "00";
}

std::string DurationFieldModel::Layout(std::vector<FieldSpan>* spans, bool samples) const {
    std::string text;
    size_t at = 0;
    while (at < m_format.size()) {
        if (m_format[at] == '\'') {
            const size_t end = m_format.find('\'', at + 1);
            const size_t stop = end == std::string::npos ? m_format.size() : end;
            text += m_format.substr(at + 1, stop - at - 1);
            at = stop + 1;
        } else if (m_format[at] == 'X') {
            const size_t end = m_format.find_first_not_of('X', at);
            const size_t stop = end == std::string::npos ? m_format.size() : end;
            const Field field = FieldOfRun(stop - at);
            const std::string shown = samples ? WidthSample(field) : FieldText(field);
            // Recorded before the text is appended, so the start is the field's first character.
            // Minutes start at 4 in " 01:02" but at 5 in " -01:02".
            if (spans)
                spans->push_back({field, text.size(), shown.size()});
            text += shown;
            at = stop;
        } else {
            text += m_format[at++];
        }
    }
    return text;
}

std::string DurationFieldModel::Text() const {
    return Layout(nullptr, false);
}

std::string DurationFieldModel::WidestText() const {
    return Layout(nullptr, true);
}

DurationFieldModel::FieldSpan DurationFieldModel::Highlight(Field current, bool enabled) const {
    if (enabled) {
        for (const FieldSpan& span : Fields()) {
            if (span.field == current) {
                return span;
            }
        }
    }
    return {current, 0, 0};
}

std::vector<DurationFieldModel::FieldSpan> DurationFieldModel::Fields() const {
    std::vector<FieldSpan> spans;
    Layout(&spans, false);
    return spans;
}

// Applied to key results only. Without negative values, stepping below zero lands on the limit;
// one second more than 99:59:59 gives zero.
int64_t DurationFieldModel::Wrap(int64_t value) const {
    if (!m_allowNegative && value < 0)
        return kLimitUs;
    // Beyond the limit either way the value starts again at zero: two hour digits cannot show it.
    if (value > kLimitUs || value < -kLimitUs)
        return 0;
    return value;
}

bool DurationFieldModel::KeyDown(Field field, Key key, int digit) {
    const int64_t unit = FieldUnit(field);
    int64_t value = m_shown;
    if (key == Key::kUp || key == Key::kDown) {
        // Down is ignored when this field and all larger ones are zero, as there is nothing to
        // borrow from: minutes at 01:00:00 step to 00:59:00, but at 00:00:30 they stay. The
        // fraction is exempt and goes round to the limit through Wrap.
        if (key == Key::kDown && !m_allowNegative && field != Field::kFraction) {
            bool zeroAbove = value / kHourUs == 0;
            if (field != Field::kHours)
                zeroAbove = zeroAbove && value / kMinuteUs % 60 == 0;
            if (field == Field::kSeconds)
                zeroAbove = zeroAbove && value / kSecondUs % 60 == 0;
            if (zeroAbove)
                return false;
        }
        // Stepping the whole value carries into the larger fields: one minute up from 00:59:00
        // gives 01:00:00.
        value += key == Key::kUp ? unit : -unit;
    } else {
        // The fields keep the value's sign, as the arithmetic on the whole value gives them.
        int64_t hours = value / kHourUs;
        int64_t minutes = value / kMinuteUs % 60;
        int64_t seconds = value / kSecondUs % 60;
        int64_t fraction = value % kSecondUs;
        if (key == Key::kBackspace || key == Key::kDelete) {
            switch (field) {
                case Field::kHours:
                    hours /= 10;
                    break;
                case Field::kMinutes:
                    minutes /= 10;
                    break;
                case Field::kSeconds:
                    seconds /= 10;
                    break;
                case Field::kFraction:
                    // Cleared whole, so that what is stored is what the field shows.
                    fraction = 0;
                    break;
            }
        } else {
            const int64_t typed = std::clamp(digit, 0, 9);
            switch (field) {
                case Field::kHours:
                    // The last digit moves left and the typed one follows: 12 and then 5 give 25.
                    hours = hours % 10 * 10 + typed;
                    if (hours < 0)
                        hours = 99;
                    break;
                case Field::kMinutes:
                    minutes = minutes % 10 * 10 + typed;
                    // Typing 2 after 47 would make 72, so the minutes restart at 0.
                    if (minutes >= 60)
                        minutes = 0;
                    else if (minutes < 0)
                        minutes = 59;
                    break;
                case Field::kSeconds:
                    // Unlike the minutes, seconds out of range keep the typed digit: 47 and then 2
                    // give 2.
                    seconds = seconds % 10 * 10 + typed;
                    if (seconds > 59 || seconds < 0)
                        seconds = typed;
                    break;
                case Field::kFraction:
                    // Dividing by the unit first drops digits too small to show, which would
                    // otherwise scroll into view. At precision 3, 123456 and then 4 become 123000,
                    // 230000 and finally 234000, shown as "234".
                    fraction = fraction / unit * unit * 10 % kSecondUs + typed * unit;
                    if (fraction < 0)
                        fraction = kSecondUs - 1;
                    break;
            }
        }
        // Parts that were not edited go back with their own sign, so minus 90 minutes splits into
        // -1 hour and -30 minutes and adds up again unchanged.
        value = ((hours * 60 + minutes) * 60 + seconds) * kSecondUs + fraction;
    }
    m_shown = Wrap(value);
    return true;
}
