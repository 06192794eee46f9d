#pragma once

#include "console/ui/DurationFieldModel.h"
#include "platform/ui/ZWnd.h"

#include <QAbstractSpinBox>

#include <cstdint>
#include <functional>

// The editor of a time value (a duration or a time of day) in microseconds: hours, minutes,
// seconds and a fraction in fields, each edited with Up and Down, digits, Backspace and Delete
// as DurationFieldModel says; Left and Right move between the fields, and the up-down buttons
// act on the current field through the same keys.
class CZelDateTimeCtrl : public QAbstractSpinBox, public ZWnd {
public:
    explicit CZelDateTimeCtrl(QWidget* parent = nullptr);

    void SetDurationFormat(bool showHours, bool showMinutes, bool showSeconds, int precision);
    // The largest value stands for no time and shows as zero.
    void SetDuration(int64_t valueUs);
    int64_t GetDuration() const { return m_model.GetDuration(); }
    void SetAllowNegative(bool allow) { m_model.SetAllowNegative(allow); }
    bool GetAllowNegative() const { return m_model.GetAllowNegative(); }

    const DurationFieldModel& Model() const { return m_model; }
    DurationFieldModel::Field CurrentField() const { return m_field; }
    void SetCurrentField(DurationFieldModel::Field field);

    // Called after every change made with the keyboard or the up-down buttons.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    void stepBy(int steps) override;
    QSize sizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Enabled or disabled (itself or with its window): the field highlight follows.
    void changeEvent(QEvent* event) override;

private:
    void Key(DurationFieldModel::Key key, int digit = 0);
    // Moves to the next field in the direction, when there is one.
    void MoveField(int direction);
    void Refresh();

    DurationFieldModel m_model;
    DurationFieldModel::Field m_field = DurationFieldModel::Field::kHours;
    std::function<void()> m_onChange;
};
