#pragma once

#include "console/ui/CounterModel.h"
#include "console/ui/UTF8Static.h"

#include <string>

// A static control that shows its text as seven-segment digits (the timing windows' large
// counters). CounterModel holds the rules; this paints them.
class CZelCounter : public CUTF8Static {
public:
    explicit CZelCounter(QWidget* parent = nullptr);

    void SetText(const std::string& text);
    const std::string& GetText() const { return m_model.GetText(); }
    // The format applied to the value ("%.3d" at first); the caller's own constant.
    void SetIntValue(int value, bool useNewFormat = false, const std::string& format = {});
    void SetFloatValue(float value, bool useNewFormat = false, const std::string& format = {});
    void SetFormat(const std::string& format);
    void SetRange(float minimum, float maximum);
    void SetIntValueInRange(int value, bool setRange, float minimum, float maximum);
    void SetFloatValueInRange(float value, bool setRange, float minimum, float maximum);
    // The span through the span format; false, with the text unchanged, for a bad format.
    bool SetTimeValue(int seconds, int minutes, int hours, int64_t days, const std::string& format);
    void SetColors(COLORREF segment, COLORREF background);
    void SetAlertColor(COLORREF color);
    void SetMinimumLength(int length);

    CounterModel& Model() { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string Format(double value) const;

    CounterModel m_model;
    std::string m_format = "%.3d";
    bool m_floatMode = false;
    float m_minimum = 0;
    float m_maximum = 100;
    float m_value = 0;
};
