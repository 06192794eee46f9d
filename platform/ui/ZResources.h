#pragma once

#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <map>
#include <string>
#include <vector>

// The console's resources by their numeric ids: pictures (PNG files), cursors, menu templates and
// dialog templates. Pictures and cursors come from the program's compiled-in resources
// (":/pictures/<id>.png", ":/cursors/<id>.png") unless one was registered under the id; menus and
// dialogs are registered by the code that defines them. A missing id gives an empty result and
// one log line. User interface thread only.
class ZResources {
public:
    struct Cursor {
        std::string png;
        ZPoint hotSpot;
    };

    static ZResources& Instance();

    void RegisterPicture(int id, std::string png);
    void RegisterCursor(int id, Cursor cursor);
    void RegisterMenu(int id, std::vector<ZMenuItem> menu);
    void RegisterDialog(ZDialogTemplate dialog);

    // The PNG file's bytes, or empty.
    std::string GetPicture(int id) const;
    Cursor GetCursor(int id) const;
    std::vector<ZMenuItem> GetMenu(int id) const;
    // Null when no template has the id.
    const ZDialogTemplate* GetDialog(int id) const;

    // Forgets everything registered (tests).
    void Clear();

private:
    std::map<int, std::string> m_pictures;
    std::map<int, Cursor> m_cursors;
    std::map<int, std::vector<ZMenuItem>> m_menus;
    std::map<int, ZDialogTemplate> m_dialogs;
};
