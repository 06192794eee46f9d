#pragma once

#include "console/printing/DrawObject.h"
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/DrawTextRenderer.h"
#include "console/printing/IDesignerWindow.h"
#include "console/printing/IScreenWorkspace.h"
#include "console/printing/PageFormat.h"
#include "console/printing/Table.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CPrintDatablock;

// The block's bytes as upper-case hexadecimal.
std::string Hex(const CPrintDatablock& block);
// A 24-bit bitmap file of the size, every pixel red.
void WriteBitmapFile(const std::filesystem::path& path, int width, int height);
// A block holding the written bytes, ready to be read.
CPrintDatablock Loaded(const CPrintDatablock& written);

// A drawing object of a kind the tests register: the record head, then one value of its own.
class TestObject : public CDrawObject {
public:
    TestObject(const CDrawObjectContext& context, int32_t kind);

    bool Serialize(CPrintDatablock& block, int32_t version, bool writing) override;
    void Draw(ZDC* dc, bool dragging, int32_t page) override;
    void ApplyFont(const std::string& faceName, uint8_t charSet) override;
    bool IsTransient() const override { return transient; }
    int32_t GetPageCount() override { return pages; }

    int32_t value = 0;
    int32_t pages = 0;
    bool transient = false;
    std::string face;
    std::string madeFrom;  // "tool" or "record"
};

// A table shown a view the test makes.
class ViewedTable : public CTable {
public:
    using CTable::CTable;
    void Show(CVxView* view) {
        SetView(view);
        AttachView(view);
    }
};

// Registers TestObject for the kinds given while it lives.
class TestKinds {
public:
    explicit TestKinds(std::vector<int32_t> kinds);
    ~TestKinds();
    TestKinds(const TestKinds&) = delete;
    TestKinds& operator=(const TestKinds&) = delete;

private:
    std::vector<int32_t> m_kinds;
};

// The designer window as the objects see it: the page converted to a printer at a scale (twice
// the size unless set), no zoom and no scrolling on screen, repaints, deletions, selection ends and
// titles written down.
class FakeDesignerWindow : public IDesignerWindow {
public:
    bool editing = true;
    bool modified = false;
    int deselections = 0;
    std::vector<bool> redraws;  // whether each erased first
    std::string title;
    double printScale = 2.0;
    QWidget* widget = nullptr;
    std::vector<ZRect> invalidated;
    std::vector<CDrawObject*> deleted;
    int repages = 0;
    CDrawTextRenderer renderer;

    bool IsEditing() const override { return editing; }
    bool IsModified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    void Deselect() override { ++deselections; }
    void Redraw(bool erase) override { redraws.push_back(erase); }
    void SetTitle(const std::string& text) override { title = text; }
    ZRect PageToDevice(const ZRect& rect) const override;
    ZPoint LogicalToDevice(const ZPoint& point) const override { return point; }
    ZRect LogicalToDevice(const ZRect& rect) const override { return rect; }
    ZPoint GetScrollPosition() const override { return {}; }
    void InvalidateRect(const ZRect& rect) override { invalidated.push_back(rect); }
    void Repage() override { ++repages; }
    void DeleteObject(CDrawObject* object) override { deleted.push_back(object); }
    ITextRenderer& GetTextRenderer() override { return renderer; }
    QWidget* GetWidget() override { return widget; }
};

// A workspace of a number of screens on paper without a printer.
class FakeWorkspace : public IScreenWorkspace {
public:
    explicit FakeWorkspace(int32_t screens = 1) : screenCount(screens) {}

    const CPageFormat& GetPageFormat() const override { return format; }
    int32_t GetScreenCount() const override { return screenCount; }

    CPageFormat format{nullptr};
    int32_t screenCount;
};
