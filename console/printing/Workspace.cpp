/*
 * Loads, keeps and saves one print template as shared drawing objects plus a row of screens. Read
 * fills a Content from a datablock, LoadFile moves it into the members only when the whole file
 * could be read, and Fetch then asks for the header and footer files, whose objects join later
 * through OnDocument. Save goes the other way: WriteHead and WriteBody fill a block and Store
 * sends it. Fetches and stores wait together in m_requests until an answer takes them out, while
 * IsLoading looks at m_pending. m_current points into m_screens, so code that removes screens must
 * reset it.
 */
#include "console/printing/Workspace.h"

#include "console/app/ContextList.h"
#include "console/controls/RMListCtrl.h"
#include "console/printing/DrawObject.h"
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/IDesignerWindow.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/PrintDocument.h"
#include "console/printing/ResultScreen.h"
#include "console/printing/Table.h"
#include "console/printing/TemplatePaths.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdio>

namespace {

// Lies outside the parts 0 to 2, so that one request list can hold both fetches and stores and
// tell them apart.
constexpr int32_t kNoPart = -1;

std::string ProductName() {
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetProductName() : std::string();
}

// The format must take the localized word first and then one or two numbers; with a single %d the
// second number is simply ignored. snprintf cuts a long translation at kLabelLength characters and
// still ends the string.
std::string Label(const char* format, int first, int second = 0) {
    char label[CWorkspace::kLabelLength + 1];
    std::snprintf(label, sizeof label, format, CLanguages::CurrentText("lgLabel_Screen").c_str(),
                  first, second);
    return label;
}

// The views a table may take from the list a print was asked from.
bool TakesSourceView(const CTable& table, bool child) {
    if (child) {
        return table.viewName == "lgView_TrackResult";
    }
    return table.viewName == "lgView_MergeResults" || table.viewName == "lgView_Competitors" ||
           table.viewName == "lgView_TrackResult";
}

}  // namespace

// A document on its way: a header (0) or footer (1) fetch, or a store (kNoPart).
struct CWorkspace::Pending {
    // Owns the document until its answer arrives; TakeDocument moves it out.
    std::unique_ptr<CPrintDocument> document;
    int32_t part = kNoPart;
};

// What a file holds, read whole before any of it reaches the workspace.
struct CWorkspace::Content {
    // The initial values below are what an older file leaves in place when its version does not
    // hold the field. A version 16 file, for example, has an orientation and a data selection but
    // no paper, so the default paper stays.
    uint32_t version = 0;
    std::string headerName;
    std::string footerName;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t landscape = 0;
    uint16_t paper = CPageFormat::kDefaultPaper;
    std::array<int32_t, 4> dataSelection{-1, -1, -1, 0};
    CDrawObjectList objects;
    std::vector<std::unique_ptr<CResultScreen>> screens;  // first screen first
};

CWorkspace::CWorkspace(CMain* mainModule, CWFComm* fileClient, CRMComm* resultComm,
                       IDesignerWindow* designer)
    : m_mainModule(mainModule),
      m_fileClient(fileClient),
      m_resultComm(resultComm),
      m_designer(designer) {
    // Without a designer the handle bitmaps stay empty; objects are given their address in either
    // case.
    if (m_designer != nullptr) {
        m_handleBitmaps = CSelectionBitmaps::Load();
    }
}

CWorkspace::~CWorkspace() {
    // Requests go first, since their documents were given this workspace as their callback.
    // Screens go before the objects, because they hold a pointer to the shared list.
    m_requests.clear();
    m_screens.clear();
    ReleaseObjects();
}

// --- loading ------------------------------------------------------------------------------------

bool CWorkspace::Load(CPrintDocument& document, bool asMain) {
    // A file whose name matches neither the header nor the footer keeps the body part. The stored
    // names are passed through Request before the comparison because that is the form Fetch loads
    // them under.
    int32_t part = CDrawObject::kBodyPart;
    if (!asMain) {
        const std::string& name = document.GetName();
        if (name == TemplatePaths::Request(m_headerName).value_or(std::string())) {
            part = CDrawObject::kHeaderPart;
        } else if (name == TemplatePaths::Request(m_footerName).value_or(std::string())) {
            part = CDrawObject::kFooterPart;
        }
    }
    return LoadFile(document, asMain, part);
}

bool CWorkspace::LoadFile(CPrintDocument& document, bool asMain, int32_t part) {
    CPrintDatablock& block = document.GetDatablock();
    // The block may have been used before, so reading starts from its beginning.
    block.Rewind();
    if (!asMain) {
        Content content;
        if (!Read(block, false, part, content)) {
            ZLog::Write("print template: " + document.GetName() + " cannot be read");
            return false;
        }
        // Only the objects of a header or footer file are taken over. Its page, selection and
        // names are dropped, and the template's own stay in force.
        m_objects.splice(m_objects.begin(), content.objects);
        return true;
    }

    // Discard has to come before the new name is set: it may save the old template, and Save with
    // an empty name stores under m_fileName.
    Discard();
    m_fileName = document.GetName();
    Content content;
    const bool read = Read(block, true, part, content);
    if (read) {
        m_headerName = content.headerName;
        m_footerName = content.footerName;
        m_dataSelection = content.dataSelection;
        m_pageFormat.SetOrientationAndPaper(
            content.landscape != 0 ? CPageFormat::kLandscape : CPageFormat::kPortrait,
            static_cast<int16_t>(content.paper));
        m_objects.splice(m_objects.begin(), content.objects);
        for (auto& screen : content.screens) {
            // Read leaves the screens without a shared list. They get the address of the member
            // here, not that of content.objects, which ends with this call; splicing moves the
            // objects but leaves m_objects in its place.
            screen->SetSharedObjects(&m_objects);
            m_screens.push_back(std::move(screen));
        }
        // A stored size of 0 gives no factor: the objects stay as they are.
        if (content.width != 0 && content.height != 0) {
            // The factors are relative changes, 0 for an equal size: a stored width of 2000 on a
            // page now 3000 wide gives (3000 - 2000) / 2000 = 0.5. Both sizes become float before
            // the subtraction, because the stored one is unsigned and a smaller page would wrap.
            // The new page format, the objects and the screens must all be in place by now, since
            // ScaleObjects walks the members.
            const float fx =
                (static_cast<float>(m_pageFormat.GetWidth()) - static_cast<float>(content.width)) /
                static_cast<float>(content.width);
            const float fy = (static_cast<float>(m_pageFormat.GetHeight()) -
                              static_cast<float>(content.height)) /
                             static_cast<float>(content.height);
            ScaleObjects(fx, fy);
        }
    } else {
        // The workspace keeps no name a save could overwrite the damaged file under.
        ZLog::Write("print template: " + m_fileName + " cannot be read");
        m_fileName.clear();
        m_headerName.clear();
        m_footerName.clear();
    }
    // A file without stored screens is valid too, and the call to front below needs at least one
    // screen.
    if (m_screens.empty()) {
        AddScreen();
    }
    // Replaces the provisional numbers from Read, which count from 0 in stored order, by 1, 2 and
    // so on in display order.
    RenumberScreens();
    SetCurrent(m_screens.front().get(), false);
    if (m_designer != nullptr) {
        m_designer->SetModified(false);
        m_designer->SetTitle(m_fileName);
    }
    if (read) {
        Fetch(CDrawObject::kFooterPart, m_footerName);
        Fetch(CDrawObject::kHeaderPart, m_headerName);
    }
    return read;
}

// Reads fields one after another without testing each: the block remembers a failure, and the last
// line turns it into the result. The tests follow the order of the fields in the file, not that of
// their versions, so the names (18) come before the orientation (12). WriteHead and WriteBody must
// keep to the same order.
bool CWorkspace::Read(CPrintDatablock& block, bool asMain, int32_t part, Content& content) {
    block.GetUInt32(content.version);
    const uint32_t version = content.version;
    if (block.Failed() || version > kVersion) {
        ZLog::Write("print template: version " + std::to_string(version) + " cannot be read");
        return false;
    }
    if (version >= kNamesVersion) {
        std::string header;
        std::string footer;
        block.GetString(header).GetString(footer);
        // A header or footer file holds two names as well, which have to be read to reach the next
        // field but are not used.
        if (asMain) {
            for (auto [stored, name] : {std::pair{&content.headerName, &header},
                                        std::pair{&content.footerName, &footer}}) {
                *stored = TemplatePaths::Stored(*name);
                if (!stored->empty() && !TemplatePaths::Request(*stored)) {
                    // A refused name is only emptied and the load goes on, so one bad name does
                    // not cost the whole template.
                    ZLog::Write("print template: the header or footer name \"" + *stored +
                                "\" does not lie below Print and is ignored");
                    stored->clear();
                }
            }
        }
    }
    block.GetUInt32(content.width).GetUInt32(content.height);
    if (version >= kLandscapeVersion) {
        block.GetInt32(content.landscape);
    }
    if (version >= kPaperVersion) {
        block.GetUInt16(content.paper);
    }
    if (version >= kDataSelectionVersion) {
        for (int n = 0; n < 3; ++n) {
            uint32_t value = 0;
            block.GetUInt32(value);
            // The first three values are stored unsigned: -1 is written as 4294967295 and the cast
            // brings it back to -1. The fourth is stored signed and is missing in version 9, where
            // it stays 0.
            content.dataSelection[n] = static_cast<int32_t>(value);
        }
        if (version >= kSignedSelectionVersion) {
            block.GetInt32(content.dataSelection[3]);
        }
    }
    if (version >= kObjectsVersion) {
        if (asMain && content.headerName.empty() && content.footerName.empty()) {
            // With no header or footer name the context carries the header part instead of the
            // body part. No object is lost by this on saving, because WriteBody then takes all
            // parts, and Save first sets the objects to the body part.
            part = CDrawObject::kHeaderPart;
        }
        int32_t count = 0;
        block.GetCount(count, kMaxObjects);
        CDrawObjectContext context;
        context.comm = m_resultComm;
        context.owner = m_designer;
        context.mainModule = m_mainModule;
        context.fileClient = m_fileClient;
        context.templatePart = part;
        context.pictureFolder = m_pictureFolder;
        // Testing Failed on each round ends the loop early for a file that is cut short, whatever
        // count it claims.
        for (int32_t i = 0; i < count && !block.Failed(); ++i) {
            std::unique_ptr<CDrawObject> object = CDrawObjectFactory::CreateForRecord(
                block, context, [](int32_t) { return true; }, "the template");
            if (!object) {
                break;
            }
            object->SetSelectionBitmaps(&m_handleBitmaps);
            object->CreateControls();
            if (!object->Serialize(block, static_cast<int32_t>(version), false)) {
                break;
            }
            object->SetLink(0);
            object->UpdateBounds();
            // The file lists the oldest object first, so adding at the front leaves the newest
            // first, the order AddObject keeps as well.
            content.objects.push_front(std::move(object));
        }
    }
    int32_t screens = 0;
    block.GetCount(screens, kMaxScreens);
    for (int32_t i = 0; i < screens && !block.Failed(); ++i) {
        auto screen = std::make_unique<CResultScreen>(m_mainModule, m_fileClient, m_resultComm,
                                                      m_designer, this);
        screen->SetPictureFolder(m_pictureFolder);
        screen->SetDataSelection(content.dataSelection);
        screen->SetPageNumber(i);
        // The screens of a header or footer file are read as well, though they are then dropped,
        // so damage there also makes the file count as unreadable.
        if (!screen->Serialize(block, static_cast<int32_t>(version), false)) {
            break;
        }
        // Screens are stored last first.
        if (asMain) {
            content.screens.insert(content.screens.begin(), std::move(screen));
        }
    }
    return !block.Failed();
}

// Does nothing for an empty name or one that Request refuses. A request that cannot be sent is
// listed as missing at once and never counted; m_pending rises only for a document that is held in
// m_requests and will be answered.
void CWorkspace::Fetch(int32_t part, const std::string& stored) {
    if (stored.empty()) {
        return;
    }
    const std::optional<std::string> name = TemplatePaths::Request(stored);
    if (!name) {
        return;
    }
    auto request = std::make_unique<Pending>();
    request->document = NewDocument();
    request->part = part;
    if (!request->document->Load(*name)) {
        ZLog::Write("print template: " + *name + " cannot be asked for");
        m_missing.push_back(*name);
        return;
    }
    m_requests.push_back(std::move(request));
    ++m_pending;
}

// The document gets a pointer to this workspace for its callbacks, so it must not outlive it.
std::unique_ptr<CPrintDocument> CWorkspace::NewDocument() {
    auto document = std::make_unique<CPrintDocument>();
    document->Init(m_fileClient, m_resultComm, this);
    return document;
}

// Null means that the document is not in the list, and callers then leave the counters alone. The
// document is moved out before the erase, which would otherwise destroy it while the caller still
// uses the reference; that reference is good for as long as the caller holds the result.
std::unique_ptr<CPrintDocument> CWorkspace::TakeDocument(CPrintDocument& document) {
    const auto found = std::find_if(m_requests.begin(), m_requests.end(), [&](const auto& held) {
        return held->document.get() == &document;
    });
    if (found == m_requests.end()) {
        return nullptr;
    }
    std::unique_ptr<CPrintDocument> taken = std::move((*found)->document);
    m_requests.erase(found);
    return taken;
}

void CWorkspace::OnDocument(CPrintDocument& document) {
    const auto found = std::find_if(m_requests.begin(), m_requests.end(), [&](const auto& held) {
        return held->document.get() == &document;
    });
    if (found == m_requests.end() || (*found)->part == kNoPart) {
        return;
    }
    // Copied before TakeDocument, whose erase makes the iterator invalid. Taking the part from the
    // request rather than from the name also lets one file serve as both header and footer: a
    // search by name, as in Load, would find the header both times.
    const int32_t part = (*found)->part;
    // Freed when this call ends, the document's last step.
    const std::unique_ptr<CPrintDocument> held = TakeDocument(document);
    --m_pending;
    if (!LoadFile(document, false, part)) {
        m_missing.push_back(document.GetName());
    }
    // The new objects have no view and no own font yet. OpenViews passes over objects that already
    // have a view, so calling it for each arriving file is harmless. It uses m_viewParameters,
    // which should therefore be set before the files arrive.
    OpenViews();
    if (m_ownFont != 0) {
        SetObjectFont(m_fontFace, m_fontCharSet);
    }
    Redraw(false);
}

void CWorkspace::OnDocumentFailed(CPrintDocument& document, const std::string& text) {
    const std::unique_ptr<CPrintDocument> held = TakeDocument(document);
    if (!held) {
        return;
    }
    --m_pending;
    ZLog::Write("print template: " + document.GetName() + " not received: " + text);
    m_missing.push_back(document.GetName());
    Redraw(false);
}

void CWorkspace::OnDocumentStored(CPrintDocument& document, bool success, const std::string&) {
    const std::unique_ptr<CPrintDocument> held = TakeDocument(document);
    if (!held) {
        return;
    }
    // One failure sticks until the next Save. With three stores on their way, a failure in the
    // first answer marks the template modified at once, and two later successes do not clear the
    // mark. Without a failure the mark is cleared only by the last answer, when no store is left
    // in the list.
    if (!success) {
        m_storeFailed = true;
    }
    const bool storing = std::any_of(m_requests.begin(), m_requests.end(),
                                     [](const auto& request) { return request->part == kNoPart; });
    if (m_designer != nullptr && (m_storeFailed || !storing)) {
        m_designer->SetModified(m_storeFailed);
    }
}

// --- saving -------------------------------------------------------------------------------------

void CWorkspace::WriteHead(CPrintDatablock& block, bool withNames) const {
    block.PutUInt32(kVersion);
    block.PutString(withNames ? m_headerName : std::string());
    block.PutString(withNames ? m_footerName : std::string());
    block.PutInt32(m_pageFormat.GetWidth()).PutInt32(m_pageFormat.GetHeight());
    block.PutInt32(m_pageFormat.GetOrientation() == CPageFormat::kLandscape ? 1 : 0);
    block.PutUInt16(static_cast<uint16_t>(m_pageFormat.GetPaper()));
    for (int n = 0; n < 3; ++n) {
        block.PutUInt32(static_cast<uint32_t>(m_dataSelection[n]));
    }
    block.PutInt32(m_dataSelection[3]);
}

void CWorkspace::WriteBody(CPrintDatablock& block, int32_t part) const {
    // Without header and footer files every object belongs to the template itself.
    const bool every = part == CDrawObject::kBodyPart && HasNoHeaderFooter();
    // The same test serves the count and the loop below. If the two differed, Read would take
    // object data for the screen count or the reverse. Transient objects are left out of both.
    const auto written = [part, every](const std::unique_ptr<CDrawObject>& object) {
        return (every || object->GetTemplatePart() == part) && !object->IsTransient();
    };
    block.PutInt32(
        static_cast<int32_t>(std::count_if(m_objects.begin(), m_objects.end(), written)));
    // Oldest first: reading puts each object at the front again.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if (written(*it)) {
            (*it)->Serialize(block, kVersion, true);
        }
    }
    // Screens that show only shared objects are not stored. LoadFile adds a screen when none comes
    // back, and EnsureScreens adds those the page counts ask for.
    const auto holding = [](const std::unique_ptr<CResultScreen>& screen) {
        return !screen->GetOwnObjects().empty();
    };
    block.PutInt32(
        static_cast<int32_t>(std::count_if(m_screens.begin(), m_screens.end(), holding)));
    // Last first, as Read puts each screen at the start of its list: screens 1, 2, 3 are written
    // 3, 2, 1 and come back as 1, 2, 3.
    for (auto it = m_screens.rbegin(); it != m_screens.rend(); ++it) {
        if (holding(*it)) {
            (*it)->Serialize(block, kVersion, true);
        }
    }
}

// True means that the requests went out, or that there was nothing to save; whether the server
// stored them is known only in OnDocumentStored. The designer keeps its modified mark until then.
// Without a designer nothing counts as modified, so an empty name stores nothing.
bool CWorkspace::Save(const std::string& name) {
    const bool modified = m_designer != nullptr && m_designer->IsModified();
    if (!modified && name.empty()) {
        return true;
    }
    if (!name.empty()) {
        m_fileName = name;
    }
    if (m_fileName.empty()) {
        ZLog::Write("print template: no name to save under");
        return false;
    }
    if (HasNoHeaderFooter()) {
        for (const auto& object : m_objects) {
            object->SetTemplatePart(CDrawObject::kBodyPart);
        }
    }
    CPrintDatablock block;
    Write(block);
    // Cleared before the first Store, since Store and SaveHeaderFooter set it again when a request
    // fails.
    m_storeFailed = false;
    bool sent = Store(block, m_fileName);
    if (!m_headerName.empty()) {
        // The call stands to the left of the && so that it runs even when an earlier store failed;
        // the other files are still sent.
        sent = SaveHeaderFooter(CDrawObject::kHeaderPart, m_headerName) && sent;
    }
    if (!m_footerName.empty()) {
        sent = SaveHeaderFooter(CDrawObject::kFooterPart, m_footerName) && sent;
    }
    return sent;
}

void CWorkspace::Write(CPrintDatablock& block) const {
    WriteHead(block, true);
    WriteBody(block, CDrawObject::kBodyPart);
}

bool CWorkspace::SaveHeaderFooter(int32_t part, const std::string& name) {
    // The same conversion as in Fetch, so a part is stored under the name it is later fetched by.
    const std::optional<std::string> request = TemplatePaths::Request(name);
    if (!request) {
        ZLog::Write("print template: the header or footer name \"" + name +
                    "\" does not lie below Print; nothing stored");
        // Setting the flag as well as the mark matters: the template's own store may still
        // succeed, and its answer would otherwise clear the mark.
        m_storeFailed = true;
        if (m_designer != nullptr) {
            m_designer->SetModified(true);
        }
        return false;
    }
    CPrintDatablock block;
    WriteHead(block, false);
    WriteBody(block, part);
    return Store(block, *request);
}

// Takes over the content of the block, so the caller must not use it afterwards. A block that
// failed while being written is not sent, and Failed is asked before the move because the moved
// block can no longer tell.
bool CWorkspace::Store(CPrintDatablock& written, const std::string& name) {
    auto request = std::make_unique<Pending>();
    request->document = NewDocument();
    const bool complete = !written.Failed();
    request->document->GetDatablock() = std::move(written);
    if (!complete || !request->document->Save(name)) {
        m_storeFailed = true;
        if (m_designer != nullptr) {
            m_designer->SetModified(true);
        }
        const CLanguages* languages = CLanguages::Current();
        ZServices::MessageBox().Show(
            nullptr,
            languages != nullptr ? languages->FormatText("lgMsgGeneral_Template_Not_Saved", name)
                                 : CLanguages::CurrentText("lgMsgGeneral_Template_Not_Saved"),
            ProductName(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The document waits for the server's answer.
    m_requests.push_back(std::move(request));
    return true;
}

// --- emptying -----------------------------------------------------------------------------------

void CWorkspace::Discard() {
    // Cleared first because the screen it points to is destroyed below; DrawCurrentScreen paints
    // nothing while it is null.
    m_current = nullptr;
    if (m_designer != nullptr) {
        m_designer->Deselect();
        if (m_designer->IsModified() && !m_objects.empty() &&
            ZServices::MessageBox().Show(
                nullptr, CLanguages::CurrentText("lgMsgGeneral_Save_Template_Modification"),
                ProductName(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Has to run while objects and screens still exist, as it writes them into blocks.
            // Those blocks are complete when it returns, so the objects can then go although the
            // stores are still unanswered.
            Save(std::string());
        }
    }
    // Header and footer files of the template that goes would join whatever comes next.
    std::erase_if(m_requests, [](const auto& request) { return request->part != kNoPart; });
    m_pending = 0;
    m_missing.clear();
    ReleaseObjects();
    m_screens.clear();
}

void CWorkspace::New() {
    Discard();
    // Discard leaves no screen at all, so one must be added before front is called.
    AddScreen();
    SetCurrent(m_screens.front().get(), false);
    if (m_designer != nullptr) {
        m_designer->SetModified(false);
    }
}

void CWorkspace::ReleaseObjects() {
    for (const auto& object : m_objects) {
        object->CloseView();
    }
    m_objects.clear();
}

// --- screens ------------------------------------------------------------------------------------

void CWorkspace::AddScreen() {
    // Taken before the new screen joins the list. It enters the largest group in use, at least 1:
    // beside groups 1, 1 and 2 it gets 2, and as the first screen it gets 1.
    const int32_t group = std::max(GetLargestScreenGroup(), 1);
    auto screen =
        std::make_unique<CResultScreen>(m_mainModule, m_fileClient, m_resultComm, m_designer, this);
    m_screens.push_back(std::move(screen));
    CResultScreen& added = *m_screens.back();
    // Counted after the push, so the name and page number start from 1.
    const int32_t count = GetScreenCount();
    added.SetName(Label("%s %d", count));
    added.SetPageNumber(count);
    added.SetGroup(group);
    added.SetSharedObjects(&m_objects);
    added.SetPictureFolder(m_pictureFolder);
    added.SetDataSelection(m_dataSelection);
    Redraw(true);
}

void CWorkspace::DeleteScreen() {
    if (m_designer != nullptr) {
        m_designer->Deselect();
    }
    // The last screen is emptied rather than removed, so the list never runs empty here and front
    // stays valid in the other branch. With several screens and no current one, nothing is
    // deleted.
    if (m_screens.size() == 1) {
        m_screens.front()->Clear();
    } else if (m_current != nullptr) {
        std::erase_if(m_screens, [this](const auto& screen) { return screen.get() == m_current; });
        // The deleted screen was the current one, so the pointer must move before Redraw.
        m_current = m_screens.front().get();
    }
    Redraw(true);
    RenumberScreens();
}

// Adds screens until there are as many as the largest page count among the shared objects; it
// never removes any. With one screen and page counts of 1 and 3, two are added.
void CWorkspace::EnsureScreens() {
    for (const auto& object : m_objects) {
        while (GetScreenCount() < object->GetPageCount()) {
            AddScreen();
        }
    }
}

void CWorkspace::TrimScreens() {
    // Starting from 1 keeps at least one screen, so DeleteScreen is called only while there are
    // two or more and does not fall into its emptying branch.
    int32_t needed = 1;
    for (const auto& object : m_objects) {
        needed = std::max(needed, object->GetPageCount());
    }
    while (GetScreenCount() > needed) {
        // DeleteScreen removes nothing when no screen is current, and this loop would then never
        // end.
        if (m_current == nullptr) {
            m_current = m_screens.front().get();
        }
        DeleteScreen();
    }
}

void CWorkspace::RenumberScreens() {
    int32_t number = 1;
    for (const auto& screen : m_screens) {
        screen->SetPageNumber(number++);
    }
}

// Gives -1 when no screen is current or the pointer is not in the list.
int32_t CWorkspace::IndexOfCurrent() const {
    const auto found = std::find_if(m_screens.begin(), m_screens.end(), [this](const auto& screen) {
        return screen.get() == m_current;
    });
    return found == m_screens.end() ? -1 : static_cast<int32_t>(found - m_screens.begin());
}

void CWorkspace::SetCurrent(CResultScreen* screen, bool erase) {
    m_current = screen;
    Redraw(erase);
}

void CWorkspace::FirstScreen() {
    if (m_designer != nullptr) {
        m_designer->Deselect();
    }
    SetCurrent(m_screens.empty() ? nullptr : m_screens.front().get(), true);
}

void CWorkspace::LastScreen() {
    if (m_designer != nullptr) {
        m_designer->Deselect();
    }
    SetCurrent(m_screens.empty() ? nullptr : m_screens.back().get(), true);
}

void CWorkspace::NextScreen() {
    if (m_designer != nullptr) {
        m_designer->Deselect();
    }
    const int32_t index = IndexOfCurrent();
    // The test for 0 or more is needed, as an index of -1 would otherwise lead to screen 0.
    if (index >= 0 && index + 1 < GetScreenCount()) {
        SetCurrent(m_screens[index + 1].get(), true);
    }
}

void CWorkspace::PreviousScreen() {
    if (m_designer != nullptr) {
        m_designer->Deselect();
    }
    const int32_t index = IndexOfCurrent();
    if (index > 0) {
        SetCurrent(m_screens[index - 1].get(), true);
    }
}

bool CWorkspace::IsFirstScreen() const {
    return !m_screens.empty() && m_current == m_screens.front().get();
}

bool CWorkspace::IsLastScreen() const {
    return !m_screens.empty() && m_current == m_screens.back().get();
}

int32_t CWorkspace::GetScreenCount() const {
    return static_cast<int32_t>(m_screens.size());
}

CResultScreen* CWorkspace::GetScreen(int32_t index) const {
    return index >= 0 && index < GetScreenCount() ? m_screens[index].get() : nullptr;
}

std::string CWorkspace::GetScreenLabel() const {
    const int32_t index = IndexOfCurrent();
    // Positions count from 1: the second of three screens reads 2/3. Without a current screen the
    // position is one past the count.
    const int32_t position = index < 0 ? GetScreenCount() + 1 : index + 1;
    return Label("%s %d/%d", position, GetScreenCount());
}

int32_t CWorkspace::GetLargestScreenGroup() const {
    int32_t largest = 0;
    for (const auto& screen : m_screens) {
        largest = std::max(largest, screen->GetGroup());
    }
    return largest;
}

void CWorkspace::DrawCurrentScreen(ZDC& dc) {
    if (m_current != nullptr) {
        // The paper is painted first, so that the screen's objects lie on top of it. With no
        // current screen the paper is not drawn either.
        m_pageFormat.DrawPaper(dc);
        m_current->Draw(dc);
    }
}

void CWorkspace::Redraw(bool erase) const {
    if (m_designer != nullptr) {
        m_designer->Redraw(erase);
    }
}

// --- objects ------------------------------------------------------------------------------------

void CWorkspace::AddObject(std::unique_ptr<CDrawObject> object) {
    if (object) {
        m_objects.push_front(std::move(object));
    }
}

// Closes the view of each matching object before the list drops it, as ReleaseObjects does for all
// of them.
void CWorkspace::RemovePart(int32_t part) {
    std::erase_if(m_objects, [part](const std::unique_ptr<CDrawObject>& object) {
        if (object->GetTemplatePart() != part) {
            return false;
        }
        object->CloseView();
        return true;
    });
}

void CWorkspace::RemoveHeaderObjects() {
    RemovePart(CDrawObject::kHeaderPart);
}

void CWorkspace::RemoveFooterObjects() {
    RemovePart(CDrawObject::kFooterPart);
}

// Takes relative changes as LoadFile works them out, 0 for no change. Shared objects are scaled
// here once, and each screen is asked to scale as well.
void CWorkspace::ScaleObjects(float fx, float fy) {
    for (const auto& object : m_objects) {
        object->Scale(fx, fy);
    }
    for (const auto& screen : m_screens) {
        screen->ScaleObjects(fx, fy);
    }
}

void CWorkspace::OpenViews() {
    for (const auto& object : m_objects) {
        if (!object->IsTransient() && object->GetView() == nullptr) {
            object->OpenView(std::string(), m_viewParameters);
        }
    }
}

void CWorkspace::BindSourceView(const std::any& source) {
    // The source may be empty or hold another kind of list; the cast then gives null and the
    // tables keep the views they have.
    const auto* list = dynamic_cast<const CRMListCtrl*>(ContextList(source));
    CVxView* view = list != nullptr ? list->GetView() : nullptr;
    if (view == nullptr) {
        return;
    }
    for (const auto& object : m_objects) {
        auto* table = dynamic_cast<CTable*>(object.get());
        if (table == nullptr) {
            continue;
        }
        // A table in the shared list can itself have a parent and then follows the narrower rule
        // for child tables, which take only the track result view.
        if (TakesSourceView(*table, table->GetParent() != nullptr)) {
            table->BindView(view);
        }
        for (const auto& child : table->GetChildren()) {
            if (TakesSourceView(*child, true)) {
                child->BindView(view);
            }
        }
    }
}

void CWorkspace::SetObjectFont(const std::string& faceName, uint8_t charSet) {
    for (const auto& object : m_objects) {
        object->ApplyFont(faceName, charSet);
    }
    for (const auto& screen : m_screens) {
        screen->SetFont(faceName, charSet);
    }
}

// Only remembers the choice. Objects already present change when SetObjectFont is called, while
// those of header and footer files that arrive later get the remembered face in OnDocument.
void CWorkspace::SetOwnFont(bool on, const std::string& faceName, uint8_t charSet) {
    m_ownFont = on ? 1 : 0;
    m_fontFace = faceName;
    m_fontCharSet = charSet;
}

bool CWorkspace::ShowHeaderFooterDialog() {
    ZLog::Write("dialog not built: CManagerDialog");
    return false;
}
