#pragma once

#include "console/setup/ConnectionLostWatch.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

class CDMComm;
class CDMDecoderListBox;
class QTimer;

// "Connection Lost": the decoders whose connection is lost, shown by the dialog itself within a
// second of a loss and hidden when none is lost any more. It comes up above whatever is open,
// a modal dialog included, without taking its focus. Close only hides it. Modeless; created
// hidden with the Setup tab. User interface thread.
class CReconnectDecoderDialog : public CZelDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 13697;
    static constexpr int kListId = 13775;
    static constexpr int kPictureId = 13769;
    static constexpr int kTitleId = 13771;
    static constexpr int kNoteId = 13770;
    static constexpr int kHeaderPicture = 16625;
    static constexpr int kPollMs = 1000;
    // The device classes and list kind of the decoders whose connection is lost.
    static constexpr int kLostKind = 3;

    // Not owned; it outlives the dialog.
    explicit CReconnectDecoderDialog(CDMComm& comm, QWidget* parent = nullptr);
    ~CReconnectDecoderDialog() override;

    CDMDecoderListBox& List() const;
    // The timer's work: shows or hides the dialog as the number of lost decoders changed.
    void Poll();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();

    CDMComm& m_comm;
    ConnectionLostWatch m_watch;
    QTimer* m_timer = nullptr;
};
