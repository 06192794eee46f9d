#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDrawObject;
class CMain;
class CPrintDatablock;
class CRMComm;
class CWFComm;
class IDesignerWindow;

// What a kind's creator gets: the connections and windows a new object is made with, its
// template part, and what a screen hands to new objects (its picture folder, its data selection,
// and whether the object is made with a designer tool rather than read from a template).
struct CDrawObjectContext {
    CRMComm* comm = nullptr;
    IDesignerWindow* owner = nullptr;
    CMain* mainModule = nullptr;
    CWFComm* fileClient = nullptr;
    int32_t templatePart = 2;
    std::string pictureFolder;
    std::array<int32_t, 4> dataSelection{-1, -1, -1, 0};
    bool madeWithTool = false;
};

// The drawing-object kinds by their number: each kind registers its creator, and templates and
// designer tools make objects through it. A later registration of a kind replaces the earlier
// one. User interface thread.
class CDrawObjectFactory {
public:
    using Creator = std::function<std::unique_ptr<CDrawObject>(const CDrawObjectContext&)>;

    static void Register(int32_t kind, Creator creator);
    static void Unregister(int32_t kind);
    static bool IsRegistered(int32_t kind);
    // A new object of the kind, or null when no creator is registered for it.
    static std::unique_ptr<CDrawObject> Create(int32_t kind, const CDrawObjectContext& context);
    // Reads the kind that begins an object record in a template (-1 stands for text) and makes an
    // object of it when the holder allows the kind. Records carry no length, so a kind that
    // cannot be made cannot be skipped either: the block fails, with a log line naming the holder
    // and the kind. Null when the block failed; the object reads the rest of its record.
    static std::unique_ptr<CDrawObject> CreateForRecord(CPrintDatablock& block,
                                                        const CDrawObjectContext& context,
                                                        const std::function<bool(int32_t)>& allows,
                                                        const std::string& holder);
};
