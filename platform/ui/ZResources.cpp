/*
 * Keeps registered resources in one map per kind and looks there first. Pictures and cursors fall
 * back to the Qt resource files compiled into the program, while menus and dialogs have no
 * fallback. Compiled files are read anew on each request, as nothing found there is stored in the
 * maps.
 */
#include "platform/ui/ZResources.h"

#include "platform/ui/ZLog.h"

#include <QFile>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <utility>

namespace {

std::string ReadCompiledResource(const char* folder, int id) {
    QFile file(QStringLiteral(":/%1/%2.png").arg(QLatin1String(folder)).arg(id));
    // A file that cannot be opened gives an empty string, which the callers log as missing.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void LogMissing(const char* kind, int id) {
    ZLog::Write(std::string("resource missing: ") + kind + " " + std::to_string(id));
}

}  // namespace

ZResources& ZResources::Instance() {
    static ZResources resources;
    return resources;
}

void ZResources::RegisterPicture(int id, std::string png) {
    m_pictures[id] = std::move(png);
}

void ZResources::RegisterCursor(int id, Cursor cursor) {
    m_cursors[id] = std::move(cursor);
}

void ZResources::RegisterMenu(int id, std::vector<ZMenuItem> menu) {
    m_menus[id] = std::move(menu);
}

void ZResources::RegisterDialog(ZDialogTemplate dialog) {
    // The template carries its own id, so the key is taken from it.
    const int id = dialog.id;
    m_dialogs[id] = std::move(dialog);
}

std::string ZResources::GetPicture(int id) const {
    if (const auto found = m_pictures.find(id); found != m_pictures.end()) {
        return found->second;
    }
    std::string png = ReadCompiledResource("pictures", id);
    if (png.empty()) {
        LogMissing("picture", id);
    }
    return png;
}

ZResources::Cursor ZResources::GetCursor(int id) const {
    if (const auto found = m_cursors.find(id); found != m_cursors.end()) {
        return found->second;
    }
    Cursor cursor{ReadCompiledResource("cursors", id), {}};
    if (cursor.png.empty()) {
        LogMissing("cursor", id);
    } else {
        // The console's own cursors are drawn around their picture's centre.
        const QSize size = QImageReader(QStringLiteral(":/cursors/%1.png").arg(id)).size();
        // A 32 by 31 picture gives 16, 15. A size that cannot be read comes back as -1 by -1,
        // which halves to 0, 0.
        cursor.hotSpot = {size.width() / 2, size.height() / 2};
    }
    return cursor;
}

std::vector<ZMenuItem> ZResources::GetMenu(int id) const {
    if (const auto found = m_menus.find(id); found != m_menus.end()) {
        return found->second;
    }
    LogMissing("menu", id);
    return {};
}

const ZDialogTemplate* ZResources::GetDialog(int id) const {
    if (const auto found = m_dialogs.find(id); found != m_dialogs.end()) {
        // Points into the map: adding other ids leaves it valid, registering this id again changes
        // what it points to, and Clear ends it.
        return &found->second;
    }
    LogMissing("dialog", id);
    return nullptr;
}

void ZResources::Clear() {
    m_pictures.clear();
    m_cursors.clear();
    m_menus.clear();
    m_dialogs.clear();
}
