/*
 * Keeps server lines keyed by address and reports the address and port of the selected one.
 * Address 0 marks the line whose server is typed by name: while it is current, the edit box lies
 * over it, and GetSelectedConnection resolves the typed text. Selection changes and additions both
 * end in UpdateEditForSelection, which keeps the box in step with the current line.
 */
#include "console/ui/ZelConnectionListBox.h"

#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelConnectionListItem.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/process/ProcessEnvironment.h"

#include <memory>

CZelConnectionListBox::CZelConnectionListBox(QWidget* parent) : CZelListBox(parent) {
    connect(this, &QListWidget::currentRowChanged, this, [this] { UpdateEditForSelection(); });
}

CZelConnectionListBox::~CZelConnectionListBox() {
    disconnect(this, &QListWidget::currentRowChanged, this, nullptr);
}

void CZelConnectionListBox::AddConnection(int picture, const std::string& name,
                                          const std::string& description, uint32_t address,
                                          uint16_t port, uint32_t extra) {
    // The address is the key, so a second server with the same address is dropped and the first
    // keeps its name and port.
    if (!FindItem(static_cast<int>(address))) {
        AddItem(std::make_unique<CZelConnectionListItem>(picture, name, description, address, port,
                                                         extra));
    }
    UpdateEditForSelection();
}

void CZelConnectionListBox::AddConnectionEntry(int picture, const std::string& name,
                                               const std::string& description, uint32_t address,
                                               uint16_t port, uint32_t extra) {
    if (m_edit) {
        AddConnection(picture, name, description, address, port, extra);
        return;
    }
    // As a child of the viewport, the box shares the coordinates that visualItemRect returns.
    m_edit = new CUTF8Edit(viewport());
    CZelDialog::SetControlId(m_edit, kEditId);
    m_edit->setGeometry(70, 10, 200, 20);
    m_edit->hide();
    if (const CZelStyleTable* styles = CZelStyleTable::Current())
        m_edit->setFont(styles->GetNormalFont().ToQFont());
    AddConnection(picture, name, description, address, port, extra);
    setCurrentRow(0);
    // Needed when row 0 was already current, because setCurrentRow then emits no change signal.
    UpdateEditForSelection();
}

void CZelConnectionListBox::UpdateEditForSelection() {
    auto* item = dynamic_cast<CZelConnectionListItem*>(GetItem(currentRow()));
    if (!item || !m_edit)
        return;
    if (item->GetAddress() != 0) {
        m_edit->hide();
        return;
    }
    // Places the box below the description, which is drawn 20 pixels into the line: a line
    // starting at y 140 puts it at y 180.
    m_edit->move(70, visualItemRect(this->item(currentRow())).top() + 40);
    m_edit->show();
    m_edit->selectAll();
    m_edit->setFocus();
}

bool CZelConnectionListBox::GetSelectedConnection(uint32_t& address, uint16_t& port) const {
    auto* item = dynamic_cast<CZelConnectionListItem*>(GetItem(currentRow()));
    if (!item)
        return false;
    if (item->GetAddress() != 0) {
        address = item->GetAddress();
        port = item->GetPort();
        return true;
    }
    // A name of one or two characters is not worth a lookup.
    if (!m_edit || m_edit->text().size() <= 2)
        return false;
    const std::string name = m_edit->GetWindowTextUtf8();
    std::string canonical;
    uint32_t resolved = 0;
    if (!ResolveHostName(name, canonical, resolved))
        return false;
    address = resolved;
    // The lookup yields an address alone; the port comes from the by-name line itself. On every
    // false return the caller's address and port stay untouched.
    port = item->GetPort();
    return true;
}
