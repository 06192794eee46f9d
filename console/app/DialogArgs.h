#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

class C2WayComm;
class CBaseModule;
class CCMCommInterface;
class CData;
class CDatafeedComm;
class CDisplayComm;
class CDMComm;
class CJ6DataComm;
class CMain;
class CParameters;
class CRMComm;
class CWFComm;
class IFactoryDialog;

// What a dialog's or a page's creator is handed: the connection's clients and the values of the
// one call. Which values a dialog reads is said with the dialog helper's operation that opens
// it; the rest keep their defaults. Pages get the clients alone.
struct DialogArgs {
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    // The print dialog's set-up, as the dialog helper opens it.
    struct PrintSetup {
        unsigned flags = 0;  // PD_* of the print dialog
        int minPage = 1;
        int maxPage = 1;
        int templateId = 0;  // the program's own print dialog template
    };

    CMain* main = nullptr;
    // The module of the console function that shows the page; the administration's pages get
    // `main`.
    CBaseModule* module = nullptr;
    CRMComm* rmComm = nullptr;
    CWFComm* wfComm = nullptr;
    CDMComm* dmComm = nullptr;
    CJ6DataComm* j6Comm = nullptr;
    C2WayComm* twoWayComm = nullptr;
    CDisplayComm* displayComm = nullptr;
    CDatafeedComm* datafeedComm = nullptr;
    // The camera server's client; null while the console has none.
    CCMCommInterface* cmComm = nullptr;
    // The store of the data manager's client.
    CData* dataStore = nullptr;
    // The picture at the top of the wizards.
    int headerBitmap = 0;

    // The record the dialog works on: event, group, run, merge, translation or owner.
    uint32_t id = kNoId;
    // The group of a run, or the event of a merge.
    uint32_t eventId = kNoId;
    uint32_t trackId = kNoId;
    // The easy mode of the merge wizard, "add" of the class dialog, the document mode of the points
    // export wizard; the value passed on to the upload wizard.
    int32_t flag = 0;
    // A name: the new competitor's, the class's, the print template's.
    std::string text;
    std::vector<uint32_t> competitorIds;
    const CParameters* parameters = nullptr;
    PrintSetup print;
    // The value the caller passes through to the dialog (selected item, grid source, export
    // context, print source, class images); its type is the dialog's business.
    std::any passThrough;
    // The process's print preview, for the print dialogs; null when none was built.
    IFactoryDialog* printPreview = nullptr;
};
