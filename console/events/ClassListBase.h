#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class ZImageList;

// What the two class lists (the registration view's and the competitor database window's) share:
// a view of classes with their counts, whose context menu, keys and double click open the class
// editor for the record the list shows, select all, or delete the selected classes' competitors
// after a question that says how many. User interface thread.
class CClassListBase : public CRMListCtrl {
public:
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;
    static constexpr const char* kClassColumn = "lgHeader_Class";
    static constexpr const char* kCountColumn = "lgHeader_Count";

    std::string GetClassAt(int row) const;
    std::vector<std::string> GetSelectedClasses() const;
    // Runs a command of the menu or the keys (new, modify, delete, select all); false for one
    // the list does not know.
    bool OnCommand(uint32_t command) override;
    // The context menu at the screen point ((-1, -1): by the first selected row).
    void ShowContextMenu(const QPoint& screenPoint);

protected:
    // databaseWindow: the list is the competitor database window's (its menu always offers a new
    // class).
    CClassListBase(QWidget* parent, bool databaseWindow);

    // The list reads its classes through the comm object, with the empty list's text and the
    // class and count columns.
    void SetClassSource(CRMComm* comm);
    // The class pictures (not owned), also handed to the class editor.
    void SetClassImages(const ZImageList* classImages);
    void ShowClassColumns();
    // The record whose classes the list shows; kNoRecord for none.
    virtual uint32_t GetClassOwner() const = 0;
    // Called when the operator asks for the context menu, before it is built.
    virtual void OnMenuAsked() {}

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    CRMComm* m_comm = nullptr;
    const ZImageList* m_images = nullptr;

private:
    bool m_databaseWindow;
};
