#pragma once

#include "console/ui/ZelListCtrl.h"

#include <cstdint>
#include <functional>
#include <vector>

class CData;
class CSectionDialog;
class CTrack;

// The track setup dialog's list of a track's sections: short and full name, entry and exit
// timeline, length in inches or centimetres, time-out, speed trap, type and order. Its menu adds,
// edits and deletes sections (a deletion leaves at once, without a question) and prints the
// list; a double-click edits. Rows are held by section id, so a section deleted meanwhile is
// simply gone. Read-only, nothing is added, deleted or sent. User interface thread.
class CSectionListCtrl : public CZelListCtrl {
public:
    enum Column : int {
        kShort,
        kName,
        kEntry,
        kExit,
        kLength,
        kTimeout,
        kSpeedtrap,
        kType,
        kOrder,
        kColumnCount
    };
    static constexpr uint32_t kAdd = 34000;
    static constexpr uint32_t kEdit = 34001;
    static constexpr uint32_t kDelete = 34002;
    static constexpr uint32_t kPrint = 34003;

    explicit CSectionListCtrl(QWidget* parent = nullptr);
    ~CSectionListCtrl() override;

    void Init(CData* data, bool readOnly);
    // The track's sections in the track's own order.
    void SetTrack(CTrack* track);
    CTrack* GetTrack() const { return m_track; }
    void AddSection(uint8_t sectionId);
    // After a section changed: the rows by order.
    void Resort();
    void RemoveSection(uint8_t sectionId);
    void Clear();
    // Repaints the rows (a timeline's name changed).
    void Refresh();

    // Runs a command as the menu does; false when it was not enabled.
    bool RunCommand(uint32_t command);
    // Opens the context menu at the point of the viewport.
    void ShowMenu(const QPoint& at);

    // How the section dialog is run (DoModal unless a test stands in).
    using DialogRunner = std::function<int(CSectionDialog& dialog)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

protected:
    bool FillItem(ZListItem& item) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Sort();
    void Edit(uint32_t sectionId);
    int SelectedRow() const;

    CData* m_data = nullptr;
    CTrack* m_track = nullptr;
    bool m_readOnly = false;
    double m_factor = 0;
    std::vector<uint8_t> m_ids;
    DialogRunner m_runDialog;
};
