// The duration editor as a widget: keys and the up-down buttons reach the current field, Left
// and Right move between fields, changes are reported, and its picture.
#include "console/ui/ZelDateTimeCtrl.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using Field = DurationFieldModel::Field;

// Durations are counted in microseconds.
constexpr int64_t kSecond = 1'000'000;

// sendEvent delivers the key directly and returns after it was handled, so the caller can check
// the result at once, and neither focus nor an event loop is needed. The event may live on the
// stack because sendEvent does not take ownership.
void Press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
}

// Reads the text from the line edit inside the editor, so it checks what the widget displays and
// not just what its model holds.
std::string Shown(CZelDateTimeCtrl& editor) {
    return editor.findChild<QLineEdit*>()->text().toStdString();
}

class DurationEditorTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is built; the fixture's constructor
    // runs ahead of each test body.
    DurationEditorTest() { OffscreenApplication::Get(); }
};

}  // namespace

TEST_F(DurationEditorTest, KeysActOnTheCurrentFieldAndReportTheChange) {
    CZelDateTimeCtrl editor;
    int changes = 0;
    editor.SetChangeHandler([&] { ++changes; });
    editor.SetDuration(90 * 60 * kSecond);
    EXPECT_EQ(Shown(editor), " 01:30:00.000");
    EXPECT_EQ(editor.CurrentField(), Field::kHours);

    Press(editor, Qt::Key_Right);
    Press(editor, Qt::Key_Right);
    EXPECT_EQ(editor.CurrentField(), Field::kSeconds);
    Press(editor, Qt::Key_4);
    Press(editor, Qt::Key_5);
    EXPECT_EQ(Shown(editor), " 01:30:45.000");
    EXPECT_EQ(editor.findChild<QLineEdit*>()->selectedText().toStdString(), "45");
    // The plus key acts as a step up, here from 45 to 46 seconds.
    Press(editor, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(editor.GetDuration(), (90 * 60 + 46) * kSecond);
    Press(editor, Qt::Key_Right);
    Press(editor, Qt::Key_Right);  // stays on the last field
    EXPECT_EQ(editor.CurrentField(), Field::kFraction);
    Press(editor, Qt::Key_7);
    // Backspace clears the whole fraction, so the 7 typed before is gone and the duration is back
    // at 1:30:46.
    Press(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor.GetDuration(), (90 * 60 + 46) * kSecond);
    // The five changes are the digits 4 and 5, plus, the digit 7 and Backspace. Neither
    // SetDuration nor moving between fields is reported.
    EXPECT_EQ(changes, 5);
}

TEST_F(DurationEditorTest, TheButtonsStepThroughTheSameKeys) {
    CZelDateTimeCtrl editor;
    editor.SetCurrentField(Field::kMinutes);
    editor.stepBy(2);
    EXPECT_EQ(editor.GetDuration(), 2 * 60 * kSecond);
    editor.stepBy(-3);  // the third step would go below zero: ignored
    EXPECT_EQ(editor.GetDuration(), 0);
    editor.SetAllowNegative(true);
    editor.stepBy(-1);
    EXPECT_EQ(Shown(editor), " -00:01:00.000");
}

TEST_F(DurationEditorTest, ADisabledEditorHighlightsNoFieldItselfOrWithItsWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns its layout and both editors and deletes them when it goes out of scope.
    auto* enabled = new CZelDateTimeCtrl(&window);
    auto* disabled = new CZelDateTimeCtrl(&window);
    for (CZelDateTimeCtrl* editor : {enabled, disabled}) {
        editor->SetDuration(90 * 60 * kSecond);
        editor->SetCurrentField(Field::kMinutes);
        layout->addWidget(editor);
    }
    disabled->setEnabled(false);
    window.resize(220, 80);
    window.show();
    // The highlight is the line edit's selection, so an empty string means that no field is
    // marked.
    const auto highlighted = [](CZelDateTimeCtrl* editor) {
        return editor->findChild<QLineEdit*>()->selectedText().toStdString();
    };
    EXPECT_EQ(highlighted(enabled), "30");
    EXPECT_EQ(highlighted(disabled), "");
    const std::string path = Screenshot::Write(window, "console-ui", "duration-editor-disabled");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // Keys and a value set while disabled bring no highlight back.
    disabled->SetDuration(45 * 60 * kSecond);
    disabled->SetCurrentField(Field::kSeconds);
    EXPECT_EQ(highlighted(disabled), "");
    disabled->setEnabled(true);
    EXPECT_EQ(highlighted(disabled), "00") << "enabled again, the current field shows";
    // Disabling a window also disables its children in Qt, so both editors lose the highlight
    // without being disabled themselves.
    window.setEnabled(false);
    EXPECT_EQ(highlighted(enabled), "");
    EXPECT_EQ(highlighted(disabled), "");
    window.setEnabled(true);
    EXPECT_EQ(highlighted(enabled), "30");
}

TEST_F(DurationEditorTest, NoTimeShowsZeroAndAPicture) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* runTime = new CZelDateTimeCtrl(&window);
    runTime->SetDuration(DurationFieldModel::kNoTime);
    auto* penalty = new CZelDateTimeCtrl(&window);
    penalty->SetAllowNegative(true);
    penalty->SetDurationFormat(true, true, true, 2);
    // 65.25 seconds below zero; with two decimals this reads as -00:01:05.25.
    penalty->SetDuration(-(65 * kSecond + 250'000));
    auto* lap = new CZelDateTimeCtrl(&window);
    lap->SetDurationFormat(false, true, true, 4);
    // 83 seconds are 1:23, and the 123'400 microseconds fill the four decimals as 1234.
    lap->SetDuration(83 * kSecond + 123'400);
    layout->addWidget(runTime);
    layout->addWidget(penalty);
    layout->addWidget(lap);
    window.resize(220, 120);
    window.show();
    EXPECT_EQ(Shown(*runTime), " 00:00:00.000");
    // The "no time" value is not kept: reading the editor gives a plain 0.
    EXPECT_EQ(runTime->GetDuration(), 0);
    EXPECT_EQ(Shown(*penalty), " -00:01:05.25");
    EXPECT_EQ(Shown(*lap), " 01:23.1234");
    const std::string path = Screenshot::Write(window, "console-ui", "duration-editor");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}
