#pragma once

#include "console/decoders/BasestationItemsModel.h"
#include "console/ui/ZelListBox.h"
#include "core/model/DMCommObserver.h"
#include "platform/ui/ZTypes.h"

#include <memory>

class CDMComm;
class CVekImages;

// The RF base stations of the timing appliance that the client mirrors, one tall line each with
// its readings, or the invitation line while there is none. A double click opens the new base
// station wizard or a base station's settings; the context menu opens the settings or
// disconnects a base station, asked first. The rules are BasestationItemsModel's; lines hold
// decoder ids. User interface thread.
class CDMRFBasestationListBox : public CZelListBox, public CDMCommObserver {
public:
    explicit CDMRFBasestationListBox(QWidget* parent = nullptr);
    ~CDMRFBasestationListBox() override;

    // Not owned. Lists the client's base stations and follows them.
    void Attach(CDMComm* comm);
    // The pictures the lines are drawn with (the process's by default); not owned. Set before
    // Attach.
    void SetImages(CVekImages* images) { m_images = images; }
    const BasestationItemsModel* Model() const { return m_model.get(); }

    // The menu of the line at the point in the box (selecting it) at the screen point.
    void ShowContextMenu(ZPoint boxPoint, ZPoint screenPoint);
    // The double click on the line at the index.
    void OnDoubleClick(int index);

    // ZWnd: the commands on the selected line.
    bool OnCommand(uint32_t id) override;

    // CDMCommObserver
    void OnDisconnected() override;
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderChanged(CDMDecoder* decoder) override;
    void OnDecoderStatusSample(CDMStatus* sample) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Makes the lines what the model holds.
    void SyncLines();
    void RunCommand(uint32_t command, int key);
    void Detach();

    CDMComm* m_comm = nullptr;
    CVekImages* m_images = nullptr;
    std::unique_ptr<BasestationItemsModel> m_model;
};
