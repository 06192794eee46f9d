/*
 * Puts a question with five possible answers on screen and hands the chosen one back to the
 * caller. Construction registers the layout and wires four of the buttons; Ask then stores the
 * texts, runs the modal loop and returns what was recorded. Button clicks, OnOK and OnCancel all
 * end in Answer, which sets the result that Ask and GetResult read.
 */
#include "console/events/QuestionDialog.h"

#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStyle>

unsigned CQuestionDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    const auto at = ZDialogTemplate::At;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Question";
    dialog.rect = at(0, 0, 282, 81);
    dialog.controls = {
        {IDYES, Kind::kDefaultButton, "lgButton_Yes", at(5, 60, 50, 14)},
        {kYesToAllId, Kind::kButton, "lgButton_YesToAll", at(60, 60, 50, 14)},
        {IDNO, Kind::kButton, "lgButton_No", at(115, 60, 50, 14)},
        {kNoToAllId, Kind::kButton, "lgButton_NoToAll", at(170, 60, 50, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", at(225, 60, 50, 14)},
        {kQuestionId, Kind::kStatic, "", at(35, 5, 235, 50)},
        {kIconId, Kind::kStatic, "", at(7, 7, 24, 20)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered inside the base initializer because the base constructor already
// needs its id. IDCANCEL is missing from the table since OnCancel answers for it.
CQuestionDialog::CQuestionDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    const std::pair<int, int32_t> answers[] = {
        {IDYES, kYes}, {kYesToAllId, kYesToAll}, {IDNO, kNo}, {kNoToAllId, kNoToAll}};
    for (const auto& [id, result] : answers) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            // The answer is copied into the lambda, as the loop variable is gone by the time of a
            // click.
            connect(button, &QAbstractButton::clicked, this,
                    [this, answer = result] { Answer(answer); });
        }
    }
}

void CQuestionDialog::SetTexts(const std::string& question, const std::string& caption) {
    m_question = question;
    m_caption = caption;
    // Texts set before the controls exist stay in the members, and OnInitDialog shows them again.
    ShowTexts();
}

int32_t CQuestionDialog::Ask(const std::string& question, const std::string& caption) {
    SetTexts(question, caption);
    // Preset so that a loop ending without Answer counts as Cancel and not as the previous
    // question's answer.
    m_result = kCancel;
    DoModal();
    return m_result;
}

void CQuestionDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* question = dynamic_cast<QLabel*>(GetDlgItem(kQuestionId))) {
        question->setWordWrap(true);
        question->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    if (auto* icon = dynamic_cast<QLabel*>(GetDlgItem(kIconId))) {
        const QIcon question = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        icon->setPixmap(question.pixmap(icon->height(), icon->height()));
    }
    ShowTexts();
}

void CQuestionDialog::ShowTexts() {
    if (auto* question = dynamic_cast<QLabel*>(GetDlgItem(kQuestionId))) {
        // Line breaks of the texts are "\r\n".
        question->setText(QString::fromStdString(m_question)
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // An empty caption leaves the title that is already there.
    if (!m_caption.empty()) {
        setWindowTitle(QString::fromStdString(m_caption));
    }
}

void CQuestionDialog::OnOK() {
    Answer(kYes);
}

void CQuestionDialog::OnCancel() {
    Answer(kCancel);
}

void CQuestionDialog::Answer(int32_t result) {
    // Stored before the dialog ends, because Ask reads it as soon as DoModal returns.
    m_result = result;
    EndDialog(result);
}
