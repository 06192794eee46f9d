#pragma once

#include "console/timing/CameraPhotoDialog.h"

// "Passing Photo": the camera frames of any one passing of the open run, with the same
// information panel and time correction as the finish photos, without finishers and export. The
// timing manager shows it for the photo of a passing that is not a finish. User interface
// thread.
class CPassingPhotosDialog : public CCameraPhotoDialog {
public:
    static constexpr unsigned kTemplateId = 14687;

    CPassingPhotosDialog(CRMComm* comm, CCMCommInterface* camera, QWidget* parent = nullptr);

private:
    static unsigned RegisterTemplate();
};
