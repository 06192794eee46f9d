#pragma once

#include <QWidget>

class CBaseEvent;
class CDMComm;
class CDMDecoderListCtrl;
class CDMTimelineListBox;
class CRMComm;
class QCheckBox;
class QPushButton;

// The setup frame's timeline view: the event track's timelines with their connected decoders,
// or with "Display Details" the decoders one row each with their status columns (the choice is
// kept in the console profile). "Manual Sync" would ask the server for a synchronisation, which
// it does not serve, so it stays visible and disabled. User interface thread.
class CTimelineView : public QWidget {
public:
    static constexpr const char* kDetailsSection = "general";
    static constexpr const char* kDetailsKey = "showdetails";
    // The decoder list's kind: the connected decoders of the system.
    static constexpr int kDecoderKind = 4;

    explicit CTimelineView(QWidget* parent = nullptr);
    ~CTimelineView() override;

    // Neither is owned.
    void Init(CDMComm* decoders, CRMComm* store);
    void SetEvent(CBaseEvent* event);
    void SetShowDetails(bool details);
    bool GetShowDetails() const;
    CDMTimelineListBox& Timelines() const { return *m_timelines; }
    CDMDecoderListCtrl& Decoders() const { return *m_decoders; }
    QPushButton& ManualSync() const { return *m_manualSync; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CRMComm* m_store = nullptr;
    CDMTimelineListBox* m_timelines = nullptr;
    CDMDecoderListCtrl* m_decoders = nullptr;
    QCheckBox* m_details = nullptr;
    QPushButton* m_manualSync = nullptr;
};
