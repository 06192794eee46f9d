#pragma once

#include "server/app/ITrayView.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TrayPresenter;

// The server's tray icon on a desktop: the icon with its tip, balloons of 5 seconds, the menu
// ("Start console" as the default item or disabled, "Exit"), rebuilt from the presenter each
// time it opens, a double click that starts the console, and the close question as a Yes/No box
// (No by default, on top) that does not block the server's loop.
//
// Threads: the server's main thread, which runs the Qt event loop.
class QtTrayView : public QObject, public ITrayView {
public:
    QtTrayView();
    ~QtTrayView() override;

    // The presenter the menu and the answers go to; set before the icon is shown.
    void SetPresenter(TrayPresenter* presenter) { m_presenter = presenter; }

    void ShowIcon(const std::string& tip) override;
    void RemoveIcon() override;
    void ShowBalloon(const std::string& title, const std::string& text) override;
    void ShowWarning(const std::string& caption, const std::string& text) override;
    bool CanAsk() const override { return true; }
    void AskYesNo(const std::string& caption, const std::string& text) override;
    bool StartProgram(const std::string& program, const std::string& workingFolder) override;

    // For tests: the menu as the presenter builds it, and the open question.
    QMenu* GetMenu() const { return m_menu.get(); }
    QMessageBox* GetQuestion() const { return m_question; }
    QSystemTrayIcon* GetIcon() const { return m_icon.get(); }
    void RebuildMenu();

private:
    TrayPresenter* m_presenter = nullptr;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMessageBox> m_question;
};
