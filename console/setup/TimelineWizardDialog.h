#pragma once

#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackWizardModel.h"
#include "console/ui/ZelWizardDialog.h"
#include "platform/ui/ZDialogTemplate.h"

#include <cstddef>
#include <cstdint>

class CRMComm;
class CZelListCtrl;
class CVxLogWriter;
class CWFComm;

// "Track Wizard": a new track with its timelines and sections from one of the server's standard
// configurations, another configuration for an existing track, or (edit settings) only a
// track's name, venue, length and photocell values. Pages: the track's details, the
// configuration, its sections, the summary that applies it, and for a new track the page that
// waits until the server has added it. The rules are TrackWizardModel's; the configurations and
// the records they become are the CTrackConfigurationItem's. Modal; IDOK when it finished.
class CTimelineWizardDialog : public CZelWizardDialog {
public:
    static constexpr int kPictureId = 13554;
    // The size of a page's area, in dialog units.
    static constexpr int kPageWidth = 370;
    static constexpr int kPageHeight = 208;
    // Pixels of the configuration page above its track picture.
    static constexpr int kPictureTop = 36;

    // None is owned. The configurations are asked for at once (not in edit-settings mode); a
    // track id of -1 makes a new track, from the source track's values when one is given.
    CTimelineWizardDialog(CWFComm* fileComm, CRMComm& comm, bool editSettings, int32_t trackId,
                          int32_t sourceTrackId, QWidget* parent = nullptr,
                          CVxLogWriter* log = nullptr);
    ~CTimelineWizardDialog() override;

    CTrackConfigurationItem& Item() { return m_item; }
    TrackWizardModel::Mode Mode() const { return m_mode; }
    CWFComm* FileComm() const { return m_fileComm; }
    CRMComm& Comm() const { return m_comm; }

    // A page's frame: its size and the dialog font, without controls.
    static ZDialogTemplate PageTemplate(unsigned templateId);
    // The pages' lists: whole rows, one at a time, not edited in place, no row headers and no
    // sorting by the column headers.
    static void SetUpPageList(CZelListCtrl& list);
    // The pages' list control class of that name: a list of the type, set up as above.
    template <class List>
    static void RegisterPageList(const char* className) {
        CZelDialog::RegisterControlClass(
            className, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
                auto* list = new List(parent);
                SetUpPageList(*list);
                return list;
            });
    }
    // A column of a page's list: its text key (null: "#") and width in pixels.
    struct ListColumn {
        const char* key;
        int width;
    };
    static void AddListColumns(CZelListCtrl& list, const ListColumn* columns, size_t count);

protected:
    void AddPages() override;
    // While the new track is on its way Cancel waits for the server to be late, then stops the
    // wait: the track keeps its name only.
    void OnCancel() override;

private:
    // The page area grows (and the buttons move down) until a stored track picture fits under
    // the configuration page's combo box.
    void MakeRoomForPictures();

    CWFComm* m_fileComm;
    CRMComm& m_comm;
    TrackWizardModel::Mode m_mode;
    CTrackConfigurationItem m_item;
};
