#pragma once

#include <QWidget>

class CBaseEvent;
class CDMComm;
class CDMDecoderListCtrl;
class CDMRFBasestationListBox;
class CDMTimelineListBox;
class CKTXConnectionDialog;
class CRMComm;
class QCheckBox;
class QPushButton;

// The setup frame's timeline view: on the left the appliance connection panel over the full
// height; right of it the event track's timelines with their connected decoders while "Display
// Details" is ticked, else the decoders one row each with their status columns (the choice is
// kept in the console profile), and the RF base stations at the bottom. "Manual Sync" would ask the
// server for a synchronisation, which it does not serve, so it stays visible and disabled.
// User interface thread.
class CTimelineView : public QWidget {
public:
    static constexpr const char* kDetailsSection = "general";
    static constexpr const char* kDetailsKey = "showdetails";
    // The decoder list's kind: the connected decoders of the system.
    static constexpr int kDecoderKind = 4;

    explicit CTimelineView(QWidget* parent = nullptr);
    ~CTimelineView() override;

    // The base-station list's height at the bottom: one line of it and its frame.
    static constexpr int kBasestationHeight = 76;

    // Neither is owned. Without a decoder comm there is no appliance panel.
    void Init(CDMComm* decoders, CRMComm* store);
    void SetEvent(CBaseEvent* event);
    // True: the timeline list box; false: the decoder list in its place.
    void SetShowDetails(bool details);
    bool GetShowDetails() const;
    CDMTimelineListBox& Timelines() const { return *m_timelines; }
    CDMDecoderListCtrl& Decoders() const { return *m_decoders; }
    CDMRFBasestationListBox& Basestations() const { return *m_basestations; }
    // Null until Init with a decoder comm.
    CKTXConnectionDialog* AppliancePanel() const { return m_appliance; }
    QPushButton& ManualSync() const { return *m_manualSync; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    CRMComm* m_store = nullptr;
    CDMTimelineListBox* m_timelines = nullptr;
    CDMDecoderListCtrl* m_decoders = nullptr;
    CDMRFBasestationListBox* m_basestations = nullptr;
    CKTXConnectionDialog* m_appliance = nullptr;
    QCheckBox* m_details = nullptr;
    QPushButton* m_manualSync = nullptr;
};
