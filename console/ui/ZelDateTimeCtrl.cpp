/*
 * Edits a microsecond value field by field in a spin box whose line edit serves as a display. Keys
 * and button steps go through Key to the model together with the current field; when the model
 * reports a change, Refresh rewrites the text and the highlight, and then the change handler runs.
 * m_field has to name a field of the current format, so a new format resets it and SetCurrentField
 * ignores a field that is not shown. SetDuration does not call the handler, so a handler can set
 * the value without calling itself.
 */
#include "console/ui/ZelDateTimeCtrl.h"

#include "platform/ui/ZText.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <vector>

using Field = DurationFieldModel::Field;

CZelDateTimeCtrl::CZelDateTimeCtrl(QWidget* parent) : QAbstractSpinBox(parent), ZWnd(this) {
    // Only the key handling changes the text; nothing is typed or pasted into it directly.
    lineEdit()->setReadOnly(true);
    setAccelerated(false);
    SetDurationFormat(true, true, true, 3);
}

void CZelDateTimeCtrl::SetDurationFormat(bool showHours, bool showMinutes, bool showSeconds,
                                         int precision) {
    m_model.SetDurationFormat(showHours, showMinutes, showSeconds, precision);
    // The old field may be missing from the new format, so the first one becomes current. The
    // format must show at least one field, as front() needs an element.
    m_field = m_model.Fields().front().field;
    Refresh();
    updateGeometry();
}

void CZelDateTimeCtrl::SetDuration(int64_t valueUs) {
    m_model.SetDuration(valueUs);
    Refresh();
}

void CZelDateTimeCtrl::SetCurrentField(Field field) {
    for (const auto& span : m_model.Fields()) {
        if (span.field == field) {
            m_field = field;
            Refresh();
            return;
        }
    }
}

void CZelDateTimeCtrl::Refresh() {
    lineEdit()->setText(ZText::ToQ(m_model.Text()));
    // Setting the text clears the selection, so the highlight is applied afterwards, on each
    // refresh.
    const DurationFieldModel::FieldSpan highlight = m_model.Highlight(m_field, isEnabled());
    if (highlight.length > 0) {
        lineEdit()->setSelection(static_cast<int>(highlight.start),
                                 static_cast<int>(highlight.length));
    } else {
        lineEdit()->deselect();
    }
    update();
}

void CZelDateTimeCtrl::Key(DurationFieldModel::Key key, int digit) {
    // A key the model turns down causes neither a repaint nor a call to the handler.
    if (!m_model.KeyDown(m_field, key, digit))
        return;
    Refresh();
    if (m_onChange)
        m_onChange();
}

void CZelDateTimeCtrl::MoveField(int direction) {
    const std::vector<DurationFieldModel::FieldSpan> spans = m_model.Fields();
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].field != m_field)
            continue;
        // Signed arithmetic lets a step left of the first field become -1 and fail the range
        // check, so the field stays put at either end.
        const auto next = static_cast<ptrdiff_t>(i) + direction;
        if (next >= 0 && next < static_cast<ptrdiff_t>(spans.size()))
            m_field = spans[static_cast<size_t>(next)].field;
        break;
    }
    Refresh();
}

void CZelDateTimeCtrl::stepBy(int steps) {
    // The buttons press Up or Down on the current field, once per step.
    const auto key = steps > 0 ? DurationFieldModel::Key::kUp : DurationFieldModel::Key::kDown;
    // stepBy(-3) presses Down three times, and the handler runs for each press that changes the
    // value.
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i)
        Key(key);
}

QAbstractSpinBox::StepEnabled CZelDateTimeCtrl::stepEnabled() const {
    // Both buttons stay enabled at any value; what a step does at a limit is left to the model.
    return StepUpEnabled | StepDownEnabled;
}

void CZelDateTimeCtrl::keyPressEvent(QKeyEvent* event) {
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        Key(DurationFieldModel::Key::kDigit, key - Qt::Key_0);
    } else if (key == Qt::Key_Up || (keypad && key == Qt::Key_Plus)) {
        Key(DurationFieldModel::Key::kUp);
    } else if (key == Qt::Key_Down || (keypad && key == Qt::Key_Minus)) {
        Key(DurationFieldModel::Key::kDown);
    } else if (key == Qt::Key_Backspace) {
        Key(DurationFieldModel::Key::kBackspace);
    } else if (key == Qt::Key_Delete) {
        Key(DurationFieldModel::Key::kDelete);
    } else if (key == Qt::Key_Left) {
        MoveField(-1);
    } else if (key == Qt::Key_Right) {
        MoveField(1);
    } else {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    // Reached for the handled keys even when the value did not change, so they do not travel on to
    // the parent widget.
    event->accept();
}

void CZelDateTimeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractSpinBox::mouseReleaseEvent(event);
    const int at = lineEdit()->cursorPosition();
    for (const auto& span : m_model.Fields()) {
        // Both ends count and the first match wins. With fields at 0 to 2 and 3 to 5, position 2
        // picks the first and position 3 the second.
        if (at >= static_cast<int>(span.start) &&
            at <= static_cast<int>(span.start + span.length)) {
            m_field = span.field;
            break;
        }
    }
    Refresh();
}

void CZelDateTimeCtrl::changeEvent(QEvent* event) {
    QAbstractSpinBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        Refresh();
    }
}

void CZelDateTimeCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    // The base class may select the whole text when focus arrives by Tab; refreshing after it puts
    // the highlight back on one field.
    Refresh();
}

QSize CZelDateTimeCtrl::sizeHint() const {
    const QFontMetrics metrics(font());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    // Measuring the widest text, not the current one, keeps the hint steady while the value
    // changes.
    const QSize text(metrics.horizontalAdvance(ZText::ToQ(m_model.WidestText())) + 8,
                     metrics.height() + 4);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}
