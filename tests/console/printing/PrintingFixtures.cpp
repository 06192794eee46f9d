#include "tests/console/printing/PrintingFixtures.h"

#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "platform/ui/ZDC.h"

TestObject::TestObject(const CDrawObjectContext& context, int32_t kind)
    : CDrawObject(context.comm, context.owner, kind, context.templatePart),
      madeFrom(context.madeWithTool ? "tool" : "record") {}

bool TestObject::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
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
        CDrawObjectFactory::Register(kind, [kind](const CDrawObjectContext& context) {
            return std::make_unique<TestObject>(context, kind);
        });
    }
}

TestKinds::~TestKinds() {
    for (const int32_t kind : m_kinds) {
        CDrawObjectFactory::Unregister(kind);
    }
}

ZRect FakeDesignerWindow::PageToDevice(const ZRect& rect) const {
    const ZPoint origin = CPageFormat::GetOrigin();
    auto scaled = [this](int value, int from) {
        return static_cast<int>((value - from) * printScale);
    };
    return {scaled(rect.left, origin.x), scaled(rect.top, origin.y), scaled(rect.right, origin.x),
            scaled(rect.bottom, origin.y)};
}
