/*
 * Shows the server in the system tray through Qt and passes the operator's choices to the
 * presenter. The menu is filled anew each time it opens, so its texts and enabled state are the
 * presenter's current ones. Messages appear as balloons, and the one question is a box that does
 * not block; its answer comes back later through OnCloseAnswer.
 */
#include "server/tray/QtTrayView.h"

#include "server/app/TrayPresenter.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QSystemTrayIcon>

namespace {

constexpr int kBalloonMs = 5000;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QtTrayView::QtTrayView()
    : m_menu(std::make_unique<QMenu>()), m_icon(std::make_unique<QSystemTrayIcon>()) {
    m_icon->setIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    m_icon->setContextMenu(m_menu.get());
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { RebuildMenu(); });
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick && m_presenter != nullptr) {
                             m_presenter->StartConsole();
                         }
                     });
}

QtTrayView::~QtTrayView() {
    // The box has no parent widget to delete it, so one still open goes with the view.
    if (m_question) {
        delete m_question.data();
    }
    // The icon does not own its menu, so it lets go of it before the members are destroyed.
    m_icon->setContextMenu(nullptr);
}

void QtTrayView::RebuildMenu() {
    m_menu->clear();
    // Without a presenter the menu stays empty, so no action exists whose handler would call
    // through a null pointer.
    if (m_presenter == nullptr) {
        return;
    }
    QAction* start = m_menu->addAction(Text(m_presenter->GetStartConsoleText()));
    start->setEnabled(m_presenter->IsStartConsoleEnabled());
    if (start->isEnabled()) {
        m_menu->setDefaultAction(start);
    }
    QObject::connect(start, &QAction::triggered, this, [this] { m_presenter->StartConsole(); });
    m_menu->addSeparator();
    QAction* exit = m_menu->addAction(Text(m_presenter->GetExitText()));
    QObject::connect(exit, &QAction::triggered, this, [this] { m_presenter->AskCloseServer(); });
}

void QtTrayView::ShowIcon(const std::string& tip) {
    m_icon->setToolTip(Text(tip));
    m_icon->show();
}

void QtTrayView::RemoveIcon() {
    m_icon->hide();
}

void QtTrayView::ShowBalloon(const std::string& title, const std::string& text) {
    m_icon->showMessage(Text(title), Text(text), QSystemTrayIcon::Information, kBalloonMs);
}

void QtTrayView::ShowWarning(const std::string& caption, const std::string& text) {
    // A balloon, not a box: nothing waits for the operator.
    m_icon->showMessage(Text(caption), Text(text), QSystemTrayIcon::Warning, kBalloonMs);
}

// Returns at once, as the event loop must go on serving the server's timers and descriptors while
// the box is open. Only a click on Yes reports true; No is the default button, so a stray Enter
// does not confirm.
void QtTrayView::AskYesNo(const std::string& caption, const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::Question, Text(caption), Text(text),
                                QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box deletes itself after closing. Qt defers that deletion, so the handler below can
    // still ask it for the clicked button.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, this, [this, box](int) {
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        if (m_presenter != nullptr) {
            m_presenter->OnCloseAnswer(yes);
        }
    });
    m_question = box;
    box->open();
}

// The program runs detached and outlives the server. The result tells only whether it could be
// started, not how it ended.
bool QtTrayView::StartProgram(const std::string& program, const std::string& workingFolder) {
    return QProcess::startDetached(Text(program), {}, Text(workingFolder));
}
