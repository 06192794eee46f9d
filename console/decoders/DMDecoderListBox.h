#pragma once

#include "console/decoders/DecoderListBoxModel.h"
#include "console/ui/ZelListBox.h"
#include "core/model/DMCommObserver.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseTimeline;
class CDMComm;
class CVekImages;

// The decoder list box of the connection dialogs: the decoders the client mirrors of some device
// classes and one list kind, as tall lines with the device's picture, followed live. A line's
// context menu changes the decoder's settings or, asked first, deletes the device. Lines hold
// decoder ids only. The rules are DecoderListBoxModel's. User interface thread.
class CDMDecoderListBox : public CZelListBox, public CDMCommObserver {
public:
    explicit CDMDecoderListBox(QWidget* parent = nullptr);
    ~CDMDecoderListBox() override;

    // Lists the client's decoders of the classes and list kind whose names pass the filter text
    // (empty: every name); the timeline, when given, orders list kind 2. Not owned. False, with
    // the box left empty and unattached, when no class is given.
    bool Fill(CDMComm* comm, const std::vector<uint8_t>& deviceClasses, int listKind,
              const CBaseTimeline* timeline, const std::string& filter);
    bool Fill(CDMComm* comm, uint8_t deviceClass, int listKind, const CBaseTimeline* timeline,
              const std::string& filter);
    // The pictures the lines are drawn with (the process's by default); not owned. Set before
    // Fill.
    void SetImages(CVekImages* images) { m_images = images; }

    // The selected line's decoder; -1 when none.
    int64_t GetSelectedDecoderId() const;
    // The line of the decoder; -1 when none.
    int FindDecoderIndex(int key) const { return FindItemIndex(key); }
    const DecoderListBoxModel& Rules() const { return m_rules; }

    // The menu of the line at the point in the box (selecting it) at the screen point. Its
    // command acts on that decoder by id, or on nothing when the decoder went meanwhile.
    void ShowContextMenu(ZPoint boxPoint, ZPoint screenPoint);

    // ZWnd: the commands on the selected line's decoder.
    bool OnCommand(uint32_t id) override;

    // CDMCommObserver
    // The server is lost: its records are gone, and so are their lines.
    void OnDisconnected() override;
    // A decoder list: lines of records no longer held go, then every decoder is taken as added.
    // The selected decoder stays selected while it is listed.
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderChanged(CDMDecoder* decoder) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateDecoder(const CDMDecoder& decoder);
    // Selects the decoder's line wherever it is now; nothing when it went (-1: nothing).
    void Reselect(int64_t decoderId);
    void RunCommand(uint32_t command, uint32_t decoderId);
    void OpenSettings(uint32_t decoderId);
    void DeleteDevice(uint32_t decoderId);
    void Detach();

    CDMComm* m_comm = nullptr;
    CVekImages* m_images = nullptr;
    DecoderListBoxModel m_rules;
};
