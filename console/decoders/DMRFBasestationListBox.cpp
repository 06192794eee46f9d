/*
 * Keeps a list of base stations in step with the client and runs the commands on them. Client
 * events first change the model, then SyncLines makes the lines match its ids, while a status
 * sample only repaints. Menu, double click and OnCommand all end in RunCommand, which takes the
 * line's key and not its index, because lines can come and go while a menu or dialog is open.
 */
#include "console/decoders/DMRFBasestationListBox.h"

#include "console/decoders/DMRFBasestationItem.h"
#include "console/decoders/DMSelectRFBasestationItem.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QMouseEvent>

#include <algorithm>
#include <vector>

CDMRFBasestationListBox::CDMRFBasestationListBox(QWidget* parent) : CZelListBox(parent) {}

CDMRFBasestationListBox::~CDMRFBasestationListBox() {
    Detach();
    // The lines hold a reference to the model, so they are deleted here, before the members are
    // destroyed.
    DeleteAllItems();
}

void CDMRFBasestationListBox::Detach() {
    if (m_comm != nullptr) {
        DetachComm(m_comm);
        m_comm = nullptr;
    }
}

void CDMRFBasestationListBox::Attach(CDMComm* comm) {
    Detach();
    // The old lines refer to the model that is replaced below, so they must go first.
    DeleteAllItems();
    if (m_images == nullptr) {
        // The process's pictures are taken only if SetImages gave none before.
        m_images = &CVekImages::Instance();
    }
    m_comm = comm;
    // With a null client there is no model either, and SyncLines then shows just the invitation
    // line.
    m_model = comm != nullptr ? std::make_unique<BasestationItemsModel>(*comm) : nullptr;
    if (comm != nullptr) {
        AttachComm(comm);
        m_model->Refill();
    }
    SyncLines();
}

void CDMRFBasestationListBox::SyncLines() {
    std::vector<uint32_t> ids;
    if (m_model != nullptr) {
        ids = m_model->GetLineIds();
    }
    for (int index = GetItemCount() - 1; index >= 0; --index) {
        const int key = GetItemKey(index);
        // The invitation line stays only while there are no ids; any other line stays only while
        // its id is listed.
        const bool keep =
            key == BasestationItemsModel::kInvitationKey
                ? ids.empty()
                : std::find(ids.begin(), ids.end(), static_cast<uint32_t>(key)) != ids.end();
        if (!keep) {
            RemoveItem(GetItem(index));
        }
    }
    for (uint32_t id : ids) {
        if (FindItem(static_cast<int>(id)) == nullptr) {
            // Ids exist only with a model, and a model only with a client, so m_comm and m_model
            // can be dereferenced here.
            AddItem(std::make_unique<CDMRFBasestationItem>(*m_comm, *m_model, *m_images, id));
        }
    }
    if (ids.empty() && FindItem(BasestationItemsModel::kInvitationKey) == nullptr) {
        AddItem(std::make_unique<CDMSelectRFBasestationItem>(*m_images));
    }
    // Lines that stayed may show changed records, so the box is repainted even if no line was
    // added or removed.
    viewport()->update();
}

void CDMRFBasestationListBox::OnDisconnected() {
    if (m_model != nullptr) {
        // Emptying the model makes SyncLines drop the station lines and bring back the invitation.
        m_model->Clear();
    }
    SyncLines();
}

void CDMRFBasestationListBox::OnDecodersRefreshed() {
    if (m_model != nullptr) {
        m_model->Refill();
    }
    SyncLines();
}

void CDMRFBasestationListBox::OnDecoderAdded(CDMDecoder* decoder) {
    OnDecoderChanged(decoder);
}

void CDMRFBasestationListBox::OnDecoderChanged(CDMDecoder* decoder) {
    if (m_model != nullptr && decoder != nullptr) {
        m_model->Update(*decoder);
    }
    SyncLines();
}

void CDMRFBasestationListBox::OnDecoderStatusSample(CDMStatus* sample) {
    // Readings do not change which lines exist, so a repaint is enough, and only when the model
    // reports that the sample matters.
    if (m_model != nullptr && sample != nullptr && m_model->OnStatus(*sample)) {
        viewport()->update();
    }
}

void CDMRFBasestationListBox::ShowContextMenu(ZPoint boxPoint, ZPoint screenPoint) {
    // A point below the last line gives row -1, and no menu opens.
    const int row = indexAt(QPoint(boxPoint.x, boxPoint.y)).row();
    if (row < 0 || GetItem(row) == nullptr || m_model == nullptr) {
        return;
    }
    setCurrentRow(row);
    // The key is read before the menu runs, since the row may belong to another line by the time
    // it closes.
    const int key = GetItemKey(row);
    const std::vector<ZMenuItem> items = m_model->ContextMenu(key);
    if (items.empty()) {
        return;
    }
    // The command acts on the base station chosen now, by id, or on nothing once it went.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint)) {
        RunCommand(command, key);
    }
}

void CDMRFBasestationListBox::OnDoubleClick(int index) {
    if (m_model == nullptr || GetItem(index) == nullptr) {
        return;
    }
    // Read once for all the commands: a dialog opened by one may outlast the line at this index.
    const int key = GetItemKey(index);
    for (const BasestationItemsModel::Command command : m_model->DoubleClickCommands(key)) {
        RunCommand(command, key);
    }
}

bool CDMRFBasestationListBox::OnCommand(uint32_t id) {
    switch (id) {
        case BasestationItemsModel::kNewBasestation:
        case BasestationItemsModel::kDisconnect:
        case BasestationItemsModel::kSettings:
            RunCommand(id, GetSelectedItemKey());
            return true;
        default:
            return CZelListBox::OnCommand(id);
    }
}

void CDMRFBasestationListBox::RunCommand(uint32_t command, int key) {
    if (m_comm == nullptr || m_model == nullptr) {
        return;
    }
    switch (command) {
        case BasestationItemsModel::kNewBasestation:
            CDecoderWizardDialog::Run(m_comm, CDecoderConnection::kQuarnet, nullptr, nullptr, this);
            break;
        case BasestationItemsModel::kSettings:
            // This check guards the dereference of FindDecoder's result below, so the two must
            // stay together.
            if (m_model->CanOpenSettings(key)) {
                CDecoderSettingsDialog dialog(
                    m_comm, *m_comm->FindDecoder(static_cast<uint32_t>(key)), nullptr, this);
                dialog.DoModal();
            }
            break;
        case BasestationItemsModel::kDisconnect:
            // OnCommand arrives here without passing through the menu, so a key with an empty menu
            // is turned away before the question is asked.
            if (m_model->ContextMenu(key).empty()) {
                break;
            }
            // No is the default button, so pressing Enter at once does not disconnect.
            if (ZServices::MessageBox().Show(this,
                                             LanguageText("lgMsgGeneral_Disconnect_RFBasestation"),
                                             LanguageText("lgTitle_Disconnect_RFBasestation"),
                                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
                // The base station may have gone while the question was shown: nothing is sent.
                m_model->Disconnect(key);
            }
            break;
        default:
            break;
    }
}

void CDMRFBasestationListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The base class handles the release first, before the menu blocks in ShowContextMenu.
    CZelListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        const QPoint global = event->globalPosition().toPoint();
        ShowContextMenu({at.x(), at.y()}, {global.x(), global.y()});
    }
}

void CDMRFBasestationListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    CZelListBox::mouseDoubleClickEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0) {
        OnDoubleClick(row);
    }
}
