/*
 * Implements the helpers the printing tests share: byte dumps and reloads of datablocks, a bitmap
 * writer, a drawing object with one value of its own, and the scaling of the fake designer window.
 * TestKinds puts TestObject into the drawing object factory, so screens that create or read
 * objects get test objects back. Such a registration has to be in place before a screen is read or
 * a tool is used.
 */
#include "tests/console/printing/PrintingFixtures.h"

#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "platform/ui/ZDC.h"

#include <cstdio>
#include <fstream>

std::string Hex(const CPrintDatablock& block) {
    std::string text;
    for (uint32_t i = 0; i < block.GetLength(); ++i) {
        // Two digits and the terminating zero that snprintf adds.
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", block.GetData()[i]);
        text += byte;
    }
    return text;
}

void WriteBitmapFile(const std::filesystem::path& path, int width, int height) {
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 2 needs 6 bytes and takes 8: (6
    // + 3) / 4 is 2, times 4.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t pixels = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> file;
    auto put = [&file](uint32_t value, int bytes) {
        for (int n = 0; n < bytes; ++n) {
            file.push_back(static_cast<uint8_t>(value >> (8 * n)));
        }
    };
    file.push_back('B');
    file.push_back('M');
    // The pixels start after a file header of 14 bytes and an info header of 40, hence the 54 here
    // and in the offset below.
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    for (int n = 0; n < 4; ++n) {
        put(0, 4);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Written low byte first, this gives 00 00 FF, and so full red.
            put(0xFF0000, 3);  // blue, green, red
        }
        put(0, rowBytes - width * 3);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

CPrintDatablock Loaded(const CPrintDatablock& written) {
    CPrintDatablock block;
    block.Load(written.GetData(), written.GetLength());
    return block;
}

TestObject::TestObject(const CDrawObjectContext& context, int32_t kind)
    : CDrawObject(context.comm, context.owner, kind, context.templatePart),
      madeFrom(context.madeWithTool ? "tool" : "record") {}

bool TestObject::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
    // The base class handles the record head and must go first in both directions, as the value
    // follows the head in the bytes.
    CDrawObject::Serialize(block, version, writing);
    if (writing) {
        block.PutInt32(value);
    } else {
        block.GetInt32(value);
    }
    return !block.Failed();
}

void TestObject::Draw(ZDC* dc, bool dragging, int32_t page) {
    // The object's own drawing names it, so that tests see the order of the objects.
    dc->TextOut(GetX(), GetY(), "object " + std::to_string(value));
    CDrawObject::Draw(dc, dragging, page);
}

void TestObject::ApplyFont(const std::string& faceName, uint8_t) {
    face = faceName;
}

TestKinds::TestKinds(std::vector<int32_t> kinds) : m_kinds(std::move(kinds)) {
    for (const int32_t kind : m_kinds) {
        // The kind is captured by value, since the factory calls this long after the loop variable
        // is gone.
        CDrawObjectFactory::Register(kind, [kind](const CDrawObjectContext& context) {
            return std::make_unique<TestObject>(context, kind);
        });
    }
}

TestKinds::~TestKinds() {
    for (const int32_t kind : m_kinds) {
        // The factory is shared by the whole process, so a kind left registered would change what
        // later tests can create.
        CDrawObjectFactory::Unregister(kind);
    }
}

// Takes the page's origin off before scaling, because paper starts at 0 and not at (100,20). At
// the default scale of 2, a left edge of 677 becomes (677 - 100) * 2 = 1154.
ZRect FakeDesignerWindow::PageToDevice(const ZRect& rect) const {
    const ZPoint origin = CPageFormat::GetOrigin();
    auto scaled = [this](int value, int from) {
        return static_cast<int>((value - from) * printScale);
    };
    return {scaled(rect.left, origin.x), scaled(rect.top, origin.y), scaled(rect.right, origin.x),
            scaled(rect.bottom, origin.y)};
}
