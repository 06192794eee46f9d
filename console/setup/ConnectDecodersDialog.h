#pragma once

#include "console/ui/ZelDialog.h"

class CDMComm;
class CDMDecoderListCtrl;

// "Connect Decoders": the decoders the server's decoder manager found, to be connected to the
// track's timelines by a double click or by dragging one onto a timeline of the track overview.
// "Refresh" would ask the server to look for decoders again, which it does not serve, so it
// stays visible and disabled. OK and Cancel only hide it. Resizable. Modeless; created hidden with
// the Setup tab. User interface thread.
class CConnectDecodersDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13795;
    static constexpr int kListId = 13667;
    static constexpr int kBandId = 10830;
    static constexpr int kLineId = 10831;
    static constexpr int kTitleId = 10832;
    static constexpr int kPictureId = 10829;
    static constexpr int kNoteId = 10828;
    static constexpr int kNotInListId = 10854;
    static constexpr int kRefreshId = 10826;
    static constexpr int kHeaderPicture = 16625;
    static constexpr int kSmallIcon = 13812;
    // Pixels between the buttons and the client area's edges, and between the list and them.
    static constexpr int kEdgeMargin = 5;
    static constexpr int kListGap = 10;
    // The decoder list's kind for connecting.
    static constexpr int kConnectKind = 5;

    // Not owned; it outlives the dialog.
    explicit CConnectDecodersDialog(CDMComm& comm, QWidget* parent = nullptr);
    ~CConnectDecodersDialog() override;

    CDMDecoderListCtrl& List() const;
    bool OnCommand(uint32_t id) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The buttons keep their size at the bottom (Refresh at the right), the list fills the width
    // above them, and the header band, its line and the note reach the right edge.
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();

    CDMComm& m_comm;
};
