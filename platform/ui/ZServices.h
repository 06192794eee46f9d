#pragma once

class IFileDialog;
class IMenuRunner;
class IMessageBox;
class IPrinter;
class IProcessLauncher;
class IUrlOpener;

// The process's services that reach the operator or the desktop. Each is the Qt implementation
// unless one was installed (the tests install scripted fakes). Installing is done at start-up or
// by a test on the user interface thread; null puts the Qt implementation back.
class ZServices {
public:
    static IMessageBox& MessageBox();
    static IFileDialog& FileDialog();
    static IProcessLauncher& ProcessLauncher();
    static IUrlOpener& UrlOpener();
    static IMenuRunner& MenuRunner();
    static IPrinter& Printer();

    static void SetMessageBox(IMessageBox* service);
    static void SetFileDialog(IFileDialog* service);
    static void SetProcessLauncher(IProcessLauncher* service);
    static void SetUrlOpener(IUrlOpener* service);
    static void SetMenuRunner(IMenuRunner* service);
    static void SetPrinter(IPrinter* service);
};
