#pragma once

#include "console/app/PrintJob.h"
#include "console/printing/DrawObjectList.h"
#include "console/printing/IScreenWorkspace.h"
#include "console/printing/PageFormat.h"
#include "console/printing/PrintDocumentCallback.h"
#include "console/printing/SelectionBitmaps.h"
#include "core/foundation/Parameters.h"

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMain;
class CPrintDatablock;
class CPrintDocument;
class CResultScreen;
class CRMComm;
class CWFComm;
class IDesignerWindow;
class ZDC;

// The document behind the print preview: one printed report as screens (pages) over which
// drawing objects are laid out. The shared objects appear on every screen; each belongs to the
// header part (0), the footer part (1) or the page body (2). A workspace is loaded from a print
// template in the server's file store; the header and footer files the template names are
// fetched and their objects join the shared objects as those parts. The template file is a
// datablock: version, header and footer names, the page, the data selection, the shared objects
// oldest first, then the screens that hold objects of their own, last first.
//
// Loading is all or nothing: a template that is cut short, newer than this system, or holds a
// count over its cap or an unknown kind leaves the workspace empty with one screen. User
// interface thread.
class CWorkspace : public CPrintDocumentCallback, public IScreenWorkspace {
public:
    static constexpr uint32_t kVersion = 22;
    // The first versions that hold each field.
    static constexpr uint32_t kDataSelectionVersion = 9;
    static constexpr uint32_t kSignedSelectionVersion = 10;
    static constexpr uint32_t kObjectsVersion = 11;
    static constexpr uint32_t kLandscapeVersion = 12;
    static constexpr uint32_t kPaperVersion = 17;
    static constexpr uint32_t kNamesVersion = 18;
    static constexpr int32_t kMaxObjects = 100000;
    static constexpr int32_t kMaxScreens = 10000;
    static constexpr int kLabelLength = 127;

    CWorkspace(CMain* mainModule, CWFComm* fileClient, CRMComm* resultComm,
               IDesignerWindow* designer);
    ~CWorkspace() override;
    CWorkspace(const CWorkspace&) = delete;
    CWorkspace& operator=(const CWorkspace&) = delete;

    // Reads a template (asMain) or a header or footer file of the template. A template first
    // offers to save the changes of the one it replaces. False when the file cannot be read; the
    // workspace then holds one empty screen (a template) or nothing of the file (a header or
    // footer).
    bool Load(CPrintDocument& document, bool asMain);
    // Stores the template under the name, or under its own name when the name is empty (then
    // only when it changed), and its header and footer parts under their names. False when a
    // request could not be sent, or when there is no name (a template that could not be read
    // keeps none).
    bool Save(const std::string& name);
    // The template's own file: the head, the body's objects and the screens.
    void Write(CPrintDatablock& block) const;
    // Stores the objects of the part (0 header, 1 footer) under the name.
    bool SaveHeaderFooter(int32_t part, const std::string& name);
    // Offers to save the changes, then leaves one empty screen.
    void New();

    void OnDocument(CPrintDocument& document) override;
    void OnDocumentFailed(CPrintDocument& document, const std::string& text) override;
    void OnDocumentStored(CPrintDocument& document, bool success, const std::string& text) override;

    // Screens.
    void AddScreen();
    void DeleteScreen();
    void EnsureScreens();
    void TrimScreens();
    void RenumberScreens();
    void FirstScreen();
    void LastScreen();
    void NextScreen();
    void PreviousScreen();
    bool IsFirstScreen() const;
    bool IsLastScreen() const;
    int32_t GetScreenCount() const override;
    std::string GetScreenLabel() const;
    void DrawCurrentScreen(ZDC& dc);
    CResultScreen* GetCurrentScreen() const { return m_current; }
    CResultScreen* GetScreen(int32_t index) const;

    // Objects. New objects enter at the front.
    void AddObject(std::unique_ptr<CDrawObject> object);
    void RemoveHeaderObjects();
    void RemoveFooterObjects();
    void ScaleObjects(float fx, float fy);
    void OpenViews();
    // The tables of the views a list can stand for show the view of the job's source list.
    void BindSourceView(const std::any& source);
    // Every object and screen takes the face and character set.
    void SetObjectFont(const std::string& faceName, uint8_t charSet);
    const CDrawObjectList& GetObjects() const { return m_objects; }

    bool HasNoHeaderFooter() const { return m_headerName.empty() && m_footerName.empty(); }
    // Header or footer files are still on their way.
    bool IsLoading() const { return m_pending != 0; }
    // The header and footer files that could not be had since the template was loaded.
    const std::vector<std::string>& GetMissingFiles() const { return m_missing; }
    // The header and footer dialog is not part of the console yet: nothing is shown (false).
    bool ShowHeaderFooterDialog();

    const CPageFormat& GetPageFormat() const override { return m_pageFormat; }
    CPageFormat& GetPageFormat() { return m_pageFormat; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetHeaderName() const { return m_headerName; }
    const std::string& GetFooterName() const { return m_footerName; }
    void SetHeaderName(const std::string& name) { m_headerName = name; }
    void SetFooterName(const std::string& name) { m_footerName = name; }
    const std::array<int32_t, 4>& GetDataSelection() const { return m_dataSelection; }
    void SetDataSelection(const std::array<int32_t, 4>& selection) { m_dataSelection = selection; }
    const CParameters& GetViewParameters() const { return m_viewParameters; }
    void SetViewParameters(const CParameters& parameters) { m_viewParameters = parameters; }
    const PrintJob& GetPrintJob() const { return m_printJob; }
    void SetPrintJob(const PrintJob& job) { m_printJob = job; }
    int32_t GetCopies() const { return m_copies; }
    void SetCopies(int32_t copies) { m_copies = copies; }
    bool HasOwnFont() const { return m_ownFont != 0; }
    // With the own font on, every object is drawn in the face given.
    void SetOwnFont(bool on, const std::string& faceName, uint8_t charSet);

private:
    struct Pending;
    struct Content;

    bool LoadFile(CPrintDocument& document, bool asMain, int32_t part);
    // Reads the file into the content; false when it cannot be read whole.
    bool Read(CPrintDatablock& block, bool asMain, int32_t part, Content& content);
    // The objects of the part, oldest first, and the screens with objects of their own.
    void WriteBody(CPrintDatablock& block, int32_t part) const;
    // The header, page, selection and objects of a file; the screens follow.
    void WriteHead(CPrintDatablock& block, bool withNames) const;
    bool Store(CPrintDatablock& written, const std::string& name);
    std::unique_ptr<CPrintDocument> NewDocument();
    // Fetches a header or footer file of the part.
    void Fetch(int32_t part, const std::string& stored);
    // Offers to save the changes (when the template has objects), then takes every object and
    // screen away.
    void Discard();
    void ReleaseObjects();
    void RemovePart(int32_t part);
    // The request of the document, which leaves the list.
    std::unique_ptr<CPrintDocument> TakeDocument(CPrintDocument& document);
    void SetCurrent(CResultScreen* screen, bool erase);
    int32_t IndexOfCurrent() const;
    int32_t GetLargestScreenGroup() const;
    void Redraw(bool erase) const;

    std::string m_pictureFolder;
    CMain* m_mainModule;
    CWFComm* m_fileClient;
    CRMComm* m_resultComm;
    IDesignerWindow* m_designer;
    CSelectionBitmaps m_handleBitmaps;
    CPageFormat m_pageFormat;
    CResultScreen* m_current = nullptr;
    int32_t m_pending = 0;
    std::string m_fileName;
    std::string m_headerName;
    std::string m_footerName;
    CParameters m_viewParameters;
    PrintJob m_printJob;
    std::array<int32_t, 4> m_dataSelection{-1, -1, -1, 0};
    std::vector<std::unique_ptr<CResultScreen>> m_screens;
    CDrawObjectList m_objects;
    int32_t m_copies = 1;
    int32_t m_ownFont = 0;
    std::string m_fontFace;
    uint8_t m_fontCharSet = 1;
    // Documents on their way: header and footer fetches (their part) and stores.
    std::vector<std::unique_ptr<Pending>> m_requests;
    std::vector<std::string> m_missing;
    // A store of the last save failed.
    bool m_storeFailed = false;
};
