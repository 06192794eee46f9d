#pragma once

#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

class CDMComm;
class CLogItem;
class CLogListCtrl;

// The decoder message window, a plug-in tab of the setup views: the decoders' and the system's
// messages that reach the console, in CLogListCtrl. The list has its columns while the decoder
// manager's session is up and is emptied when it ends; the setup view hands it every log item
// the console receives. User interface thread.
class CSystemMessageDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplate = 13651;
    static constexpr int kListId = 13662;

    // The comm may be null.
    CSystemMessageDialog(CDMComm* decoders, QWidget* parent);
    ~CSystemMessageDialog() override;

    static unsigned RegisterTemplate();

    void AddLogItem(const CLogItem& item);
    void OnConnected() override;
    void OnDisconnected() override;

    CLogListCtrl& List() const { return *m_list; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    CDMComm* m_decoders;
    CLogListCtrl* m_list;  // a child window
};
