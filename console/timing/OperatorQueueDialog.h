#pragma once

#include "console/ui/ZelDialog.h"

#include <QPointer>

#include <cstddef>
#include <string>

// The base of the timing window's question dialogs that pop up while passings wait for an
// answer: modeless, shown on the first entry and hidden when the queue is empty. While a modal
// dialog or message box runs, a modeless window would take no input, so the dialog stands as a
// child of the topmost modal window while it is shown and returns to its own parent when that
// window closes or when it hides. User interface thread.
class COperatorQueueDialog : public CZelDialog {
public:
    explicit COperatorQueueDialog(unsigned templateId, QWidget* parent = nullptr);
    ~COperatorQueueDialog() override;

    // Shows the dialog (above the running modal dialog, if any) unless it is shown.
    void ShowQueue();
    // Hides the dialog and gives it back to its own parent.
    void HideQueue();
    // The modal dialog it stands over; null when none.
    QWidget* GetModalHost() const { return m_host; }

protected:
    // The console's lap-time decimals of the questions.
    static constexpr size_t kLapDecimals = 1;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The question's look: the question picture, the question in the bold style font and the
    // lap time below it, both wrapped.
    void InitQuestion(int pictureId, int questionId, int lapTimeId);
    // Shows a question and its lap time, whose line breaks are "\r\n".
    void ShowQuestion(int questionId, const std::string& question, int lapTimeId,
                      const std::string& lapTime);

private:
    void MoveTo(QWidget* parent);
    void ReturnHome();

    QPointer<QWidget> m_home;
    QPointer<QWidget> m_host;
};
