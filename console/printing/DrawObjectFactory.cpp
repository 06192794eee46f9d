/*
 * Keeps one process-wide table from kind number to creator function and makes drawing objects
 * through it. Template reading takes the kind off the block, asks the holder's filter and then
 * goes through the same lookup as a direct creation.
 */
#include "console/printing/DrawObjectFactory.h"

#include "console/printing/DrawObject.h"
#include "console/printing/PrintDatablock.h"
#include "platform/ui/ZLog.h"

#include <map>

namespace {

// The table is built on the first call, so a registration made during static initialization finds
// it ready whatever the order of the source files.
std::map<int32_t, CDrawObjectFactory::Creator>& Creators() {
    static std::map<int32_t, CDrawObjectFactory::Creator> creators;
    return creators;
}

}  // namespace

void CDrawObjectFactory::Register(int32_t kind, Creator creator) {
    Creators()[kind] = std::move(creator);
}

void CDrawObjectFactory::Unregister(int32_t kind) {
    Creators().erase(kind);
}

bool CDrawObjectFactory::IsRegistered(int32_t kind) {
    return Creators().contains(kind);
}

std::unique_ptr<CDrawObject> CDrawObjectFactory::Create(int32_t kind,
                                                        const CDrawObjectContext& context) {
    const auto found = Creators().find(kind);
    // An empty creator counts as unregistered here, although IsRegistered reports its kind as
    // present.
    return found != Creators().end() && found->second ? found->second(context) : nullptr;
}

std::unique_ptr<CDrawObject> CDrawObjectFactory::CreateForRecord(
    CPrintDatablock& block, const CDrawObjectContext& context,
    const std::function<bool(int32_t)>& allows, const std::string& holder) {
    int32_t kind = 0;
    block.GetInt32(kind);
    if (block.Failed()) {
        return nullptr;
    }
    if (kind == -1) {
        kind = CDrawObject::kText;
    }
    // The filter sees the kind after -1 has become text, so it need not know about -1. A creator
    // that returns null fails the block too.
    std::unique_ptr<CDrawObject> object = allows(kind) ? Create(kind, context) : nullptr;
    if (!object) {
        ZLog::Write("print template: " + holder + " holds an object of kind " +
                    std::to_string(kind) + ", which cannot be read");
        block.Fail();
    }
    return object;
}
