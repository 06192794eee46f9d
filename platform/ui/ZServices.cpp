/*
 * Gives the user interface one place to get its message boxes, file dialogs, printing and the
 * like. Each service has a slot that holds a Qt implementation and an optional replacement, and
 * the getter returns the replacement while one is set. Setting null brings the Qt one back.
 */
#include "platform/ui/ZServices.h"

#include "platform/ui/QtFileDialog.h"
#include "platform/ui/QtMenuRunner.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/ui/QtPrinter.h"
#include "platform/ui/QtProcessLauncher.h"
#include "platform/ui/QtUrlOpener.h"

#include <atomic>

namespace {

// The installed service, else the Qt one.
template <class Interface, class QtImplementation>
class Slot {
public:
    Interface& Get() {
        // The acquire load pairs with the release store in Set, so a thread that sees a new
        // service also sees everything written to it beforehand.
        Interface* installed = m_installed.load(std::memory_order_acquire);
        return installed ? *installed : m_qt;
    }
    // Only the pointer is kept: the service must outlive its installation and any use of a
    // reference Get has handed out.
    void Set(Interface* service) { m_installed.store(service, std::memory_order_release); }

private:
    // Built with the slot, whether or not it is ever used.
    QtImplementation m_qt;
    std::atomic<Interface*> m_installed{nullptr};
};

Slot<IMessageBox, QtMessageBox> g_messageBox;
Slot<IFileDialog, QtFileDialog> g_fileDialog;
Slot<IProcessLauncher, QtProcessLauncher> g_processLauncher;
Slot<IUrlOpener, QtUrlOpener> g_urlOpener;
Slot<IMenuRunner, QtMenuRunner> g_menuRunner;
Slot<IPrinter, QtPrinter> g_printer;

}  // namespace

IMessageBox& ZServices::MessageBox() {
    return g_messageBox.Get();
}
IFileDialog& ZServices::FileDialog() {
    return g_fileDialog.Get();
}
IProcessLauncher& ZServices::ProcessLauncher() {
    return g_processLauncher.Get();
}
IUrlOpener& ZServices::UrlOpener() {
    return g_urlOpener.Get();
}
IMenuRunner& ZServices::MenuRunner() {
    return g_menuRunner.Get();
}
IPrinter& ZServices::Printer() {
    return g_printer.Get();
}

void ZServices::SetMessageBox(IMessageBox* service) {
    g_messageBox.Set(service);
}
void ZServices::SetFileDialog(IFileDialog* service) {
    g_fileDialog.Set(service);
}
void ZServices::SetProcessLauncher(IProcessLauncher* service) {
    g_processLauncher.Set(service);
}
void ZServices::SetUrlOpener(IUrlOpener* service) {
    g_urlOpener.Set(service);
}
void ZServices::SetMenuRunner(IMenuRunner* service) {
    g_menuRunner.Set(service);
}
void ZServices::SetPrinter(IPrinter* service) {
    g_printer.Set(service);
}
