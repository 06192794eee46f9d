#pragma once

#include "platform/ui/ZTypes.h"

#include <string>
#include <utility>
#include <vector>

// A dialog as its template describes it: caption, font and a table of controls, every position
// and size in dialog units (ZDialogUnits turns them into pixels). Texts are the template's own,
// language keys included; the dialog translates them when it starts.
struct ZDialogTemplate {
    enum class Kind {
        kStatic,
        kButton,
        kDefaultButton,
        kCheckBox,
        kRadioButton,
        kGroupBox,
        kEdit,
        kComboBox,
        kListBox,
        kLink,
        kCustom,
    };

    struct Control {
        Control() = default;
        Control(int controlId, Kind controlKind, std::string controlText, ZRect unitsRect,
                unsigned controlStyle = 0, std::string customClass = {})
            : id(controlId),
              kind(controlKind),
              text(std::move(controlText)),
              rect(unitsRect),
              style(controlStyle),
              className(std::move(customClass)) {}

        int id = 0;
        Kind kind = Kind::kStatic;
        std::string text;
        ZRect rect;  // dialog units
        unsigned style = 0;
        std::string className;  // for kCustom: the registered class the dialog creates
    };

    int id = 0;
    std::string caption;
    ZRect rect;  // dialog units; left and top are the offset from the owner
    std::string fontFace = "MS Shell Dlg 2";
    int fontPoints = 8;
    std::vector<Control> controls;

    const Control* FindControl(int controlId) const;
    // A rectangle given as position and size, as templates are written.
    static ZRect At(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
    // A control at a position and size, as templates are written.
    static Control ControlAt(int id, Kind kind, std::string text, int x, int y, int width,
                             int height) {
        return {id, kind, std::move(text), At(x, y, width, height)};
    }
};
