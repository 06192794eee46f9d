#pragma once

#include "console/ui/UTF8MDIChildWnd.h"

#include <string>

// The base of the console's child frames: it keeps the frame's placement in its own profile
// section ("Undefined" until the derived frame names it).
class CZelBaseChildWnd : public CUTF8MDIChildWnd {
public:
    explicit CZelBaseChildWnd(QWidget* parent = nullptr);

    void SetSectionName(const std::string& section) { m_section = section; }
    const std::string& GetSectionName() const { return m_section; }

    // Applies the saved placement; its show command, or -1 when nothing was saved (the frame
    // keeps its default place).
    virtual int RestorePlacement();
    virtual void SavePlacement();
    // Shows the frame as the saved placement says, else with the show command given.
    void ActivateFrame(int showCommand = -1);

private:
    std::string m_section = "Undefined";
};
