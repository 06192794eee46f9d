/*
 * Keeps a list box in step with the decoders a client holds. Fill sets the rules, attaches to the
 * client and lists what it holds; after that the observer notifications pass decoders to
 * UpdateDecoder, which adds, repaints or removes one line. Each decoder notification reads the
 * selected id before touching the lines and hands it to Reselect afterwards, because rows move.
 * Commands from the menu and from OnCommand meet in RunCommand as a command and a decoder id, not
 * as a record pointer.
 */
#include "console/decoders/DMDecoderListBox.h"

#include "console/decoders/DMDecoderItem.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QMouseEvent>

#include <memory>
#include <optional>

CDMDecoderListBox::CDMDecoderListBox(QWidget* parent) : CZelListBox(parent) {}

CDMDecoderListBox::~CDMDecoderListBox() {
    Detach();
    // The lines hold a reference to m_rules, which is destroyed before the base class, so they are
    // deleted here while the rules still exist.
    DeleteAllItems();
}

void CDMDecoderListBox::Detach() {
    if (m_comm != nullptr) {
        DetachComm(m_comm);
        m_comm = nullptr;
    }
}

bool CDMDecoderListBox::Fill(CDMComm* comm, const std::vector<uint8_t>& deviceClasses, int listKind,
                             const CBaseTimeline* timeline, const std::string& filter) {
    if (deviceClasses.empty()) {
        return false;
    }
    Detach();
    // Lines refer to m_rules and look decoders up in the client they were made for, so the old
    // ones go before either is replaced.
    DeleteAllItems();
    std::optional<uint32_t> timelineId;
    if (timeline != nullptr) {
        timelineId = timeline->GetId();
    }
    m_rules = DecoderListBoxModel(deviceClasses, listKind, timelineId, filter);
    if (m_images == nullptr) {
        // Each new line takes the images by reference, so the default must be in place before the
        // first line is made; a set given through SetImages is kept.
        m_images = &CVekImages::Instance();
    }
    m_comm = comm;
    AttachComm(comm);
    OnDecodersRefreshed();
    return true;
}

bool CDMDecoderListBox::Fill(CDMComm* comm, uint8_t deviceClass, int listKind,
                             const CBaseTimeline* timeline, const std::string& filter) {
    return Fill(comm, std::vector<uint8_t>{deviceClass}, listKind, timeline, filter);
}

int64_t CDMDecoderListBox::GetSelectedDecoderId() const {
    if (GetItem(currentRow()) == nullptr) {
        return -1;
    }
    // Item keys are ints, so an id above 2147483647 is held as a negative key. The cast restores
    // it: id 4294967295 has key -1 and returns as 4294967295, distinct from the -1 for no
    // selection.
    return static_cast<uint32_t>(GetSelectedItemKey());
}

// m_comm stays set and attached, so the next decoder list fills the box again.
void CDMDecoderListBox::OnDisconnected() {
    DeleteAllItems();
}

void CDMDecoderListBox::OnDecodersRefreshed() {
    if (m_comm == nullptr) {
        return;
    }
    const int64_t selected = GetSelectedDecoderId();
    // Backwards, because removing a line shifts those after it: with row 1 of three gone, the old
    // row 2 becomes row 1 and a forward walk would step over it.
    for (int index = GetItemCount() - 1; index >= 0; --index) {
        auto* item = static_cast<CDMDecoderItem*>(GetItem(index));
        if (m_comm->FindDecoder(item->GetDecoderId()) == nullptr) {
            RemoveItem(item);
        }
    }
    for (CDMDecoder* decoder = m_comm->GetFirstDecoder(); decoder != nullptr;
         decoder = m_comm->GetNextDecoder()) {
        UpdateDecoder(*decoder);
    }
    Reselect(selected);
}

void CDMDecoderListBox::OnDecoderAdded(CDMDecoder* decoder) {
    const int64_t selected = GetSelectedDecoderId();
    UpdateDecoder(*decoder);
    Reselect(selected);
}

void CDMDecoderListBox::OnDecoderChanged(CDMDecoder* decoder) {
    const int64_t selected = GetSelectedDecoderId();
    UpdateDecoder(*decoder);
    Reselect(selected);
}

// A negative id must not reach the search: cast to int, -1 is the key of decoder 4294967295.
void CDMDecoderListBox::Reselect(int64_t decoderId) {
    // The box keeps a selected line by its place: after lines came or went, the place may hold
    // another decoder, which the host would then take for the operator's choice.
    const int index = decoderId < 0 ? -1 : FindItemIndex(static_cast<int>(decoderId));
    if (index == currentRow()) {
        return;
    }
    if (index < 0) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
}

void CDMDecoderListBox::UpdateDecoder(const CDMDecoder& decoder) {
    if (CZelListBoxItem* item = FindItem(static_cast<int>(decoder.GetId()))) {
        // A listed line goes only when Removes says so; Accepts is asked only about decoders
        // without a line. Otherwise the repaint is enough, as the line reads its record while
        // painting.
        if (m_rules.Removes(decoder)) {
            RemoveItem(item);
        }
        viewport()->update();
        return;
    }
    if (!m_rules.Accepts(decoder)) {
        return;
    }
    // A local copy lets the line's lookup capture the client and not the box.
    CDMComm* comm = m_comm;
    AddItem(std::make_unique<CDMDecoderItem>(
        [comm](uint32_t id) -> const CDMDecoder* { return comm->FindDecoder(id); }, decoder.GetId(),
        m_rules, *m_images));
}

void CDMDecoderListBox::ShowContextMenu(ZPoint boxPoint, ZPoint screenPoint) {
    const int row = indexAt(QPoint(boxPoint.x, boxPoint.y)).row();
    if (row < 0 || GetItem(row) == nullptr || m_comm == nullptr) {
        return;
    }
    setCurrentRow(row);
    const auto decoderId = static_cast<uint32_t>(GetItemKey(row));
    const CDMDecoder* decoder = m_comm->FindDecoder(decoderId);
    if (decoder == nullptr) {
        return;
    }
    const std::vector<ZMenuItem> items = m_rules.ContextMenu(*decoder);
    if (items.empty()) {
        return;
    }
    // The command acts on the decoder chosen now, by id: a decoder list arriving while the menu
    // is open leaves it acting on that decoder when it is still held, or on nothing.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint)) {
        RunCommand(command, decoderId);
    }
}

bool CDMDecoderListBox::OnCommand(uint32_t id) {
    switch (id) {
        case DecoderListBoxModel::kChangeSettings:
        case DecoderListBoxModel::kDeleteDevice:
            if (const int64_t decoderId = GetSelectedDecoderId(); decoderId >= 0) {
                RunCommand(id, static_cast<uint32_t>(decoderId));
            }
            return true;
        default:
            return CZelListBox::OnCommand(id);
    }
}

// Both commands rely on the check here: OpenSettings and DeleteDevice dereference what FindDecoder
// returns without testing it.
void CDMDecoderListBox::RunCommand(uint32_t command, uint32_t decoderId) {
    if (m_comm == nullptr || m_comm->FindDecoder(decoderId) == nullptr) {
        return;
    }
    if (command == DecoderListBoxModel::kChangeSettings) {
        OpenSettings(decoderId);
    } else if (command == DecoderListBoxModel::kDeleteDevice) {
        DeleteDevice(decoderId);
    }
}

void CDMDecoderListBox::OpenSettings(uint32_t decoderId) {
    CDecoderSettingsDialog dialog(m_comm, *m_comm->FindDecoder(decoderId), nullptr, this);
    dialog.DoModal();
}

void CDMDecoderListBox::DeleteDevice(uint32_t decoderId) {
    // Deleting takes the device out of the system on the server: never on one click.
    const std::string question =
        DecoderListBoxModel::DeleteQuestion(*m_comm->FindDecoder(decoderId));
    // No is the default button, so pressing Enter at once deletes nothing.
    if (ZServices::MessageBox().Show(this, question, LanguageText("lgTitle_Delete_Device"),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    // The server may have let the decoder go while the question was shown: the client then sends
    // nothing.
    if (m_comm != nullptr) {
        m_comm->DeleteDevice(decoderId);
    }
}

void CDMDecoderListBox::mouseReleaseEvent(QMouseEvent* event) {
    CZelListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        const QPoint global = event->globalPosition().toPoint();
        ShowContextMenu({at.x(), at.y()}, {global.x(), global.y()});
    }
}
