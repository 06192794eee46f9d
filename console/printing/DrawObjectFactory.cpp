#include "console/printing/DrawObjectFactory.h"

#include "console/printing/DrawObject.h"

#include <map>

namespace {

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
    return found != Creators().end() && found->second ? found->second(context) : nullptr;
}
