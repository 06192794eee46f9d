#pragma once

#include <memory>
#include <vector>

class CBaseSettingsPage;
class CMonitorCatalog;
class CResultBackground;
class CResultControl;
class CResultPane;
class CRMComm;
class CTheme;
class QWidget;

// The dialogs the result monitor designer opens from its core: the core calls them through this
// seam, so that it is tested without windows. The dialogs install their implementation at
// start-up; until then, and whenever null is installed, each call writes "dialog not built:
// <class>" and answers as if cancelled. User interface thread.
class IDesignerDialogs {
public:
    using PageList = std::vector<std::unique_ptr<CBaseSettingsPage>>;

    virtual ~IDesignerDialogs() = default;

    // The control's properties on the pages given (and the position page when asked); true
    // after OK.
    virtual bool ShowProperties(CResultControl& control, PageList& pages, CRMComm* comm,
                                QWidget* parent, bool withPositionPage);
    // The kind (1-7) of the control to make, 0 when cancelled.
    virtual int ChooseNewControl(QWidget* parent);
    virtual bool EditPane(CResultPane& pane, QWidget* parent);
    virtual bool EditBackground(CTheme& theme, CResultBackground& background, QWidget* parent);
    virtual bool EditTheme(CTheme& theme, CMonitorCatalog* catalog, QWidget* parent);

    // The installed dialogs, or the default.
    static IDesignerDialogs& Current();
    // Installs the dialogs (not owned); null puts the default back.
    static void Install(IDesignerDialogs* dialogs);
};
