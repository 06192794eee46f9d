#pragma once

#include "console/ui/ZelDialog.h"

// The base of the console's form views: a dialog template shown inside a frame's pane, its
// template id kept as the window's user data like CZelDialog's. Its disabled edit boxes stand on
// the button face.
class CZelFormView : public CZelDialog {
public:
    explicit CZelFormView(unsigned templateId, QWidget* parent = nullptr);

    // Derived views call it first when their controls are in place.
    virtual void OnInitialUpdate();
};
