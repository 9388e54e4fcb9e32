#include "kit/text/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <stdlib.h>

#include <set>

#include "kit/text/FontFace.h"

namespace kit {

namespace {

struct Registry {
    std::set<std::string> files;
    std::vector<std::shared_ptr<Font::Face>> faces;
    unsigned generation = 0;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// One spelling per file, so that a path given twice in different forms counts
// as the same file.
std::string canonical(const std::string& path) {
    if (path.empty()) return {};
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result = resolved;
    free(resolved);
    return result;
}

}  // namespace

bool FontRegistry::registerFile(const std::string& path) {
    std::string file = canonical(path);
    if (file.empty()) return false;
    std::lock_guard lock(text_detail::catalogMutex());
    Registry& r = registry();
    if (r.files.count(file)) return false;
    std::vector<std::shared_ptr<Font::Face>> faces;
    int count = Font::Face::faceCount(file);
    for (int i = 0; i < count; ++i) {
        auto face = Font::Face::open(file, i);
        if (!face) continue;
        faces.push_back(face);
        // A variable font answers to the names of its named instances too.
        long instances = face->ft->style_flags >> 16;
        for (long j = 1; j <= instances && j < 0x8000; ++j) {
            if (auto instance = Font::Face::open(file, static_cast<int>((j << 16) | i)))
                faces.push_back(instance);
        }
    }
    if (faces.empty()) return false;
    r.files.insert(file);
    r.faces.insert(r.faces.end(), faces.begin(), faces.end());
    ++r.generation;
    // So that toolkit labels can use the family as well; the fonts made here
    // do not depend on it.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
    return true;
}

namespace text_detail {

std::vector<std::shared_ptr<Font::Face>> registeredFaces() {
    std::lock_guard lock(catalogMutex());
    return registry().faces;
}

unsigned registryGeneration() {
    std::lock_guard lock(catalogMutex());
    return registry().generation;
}

}  // namespace text_detail

}  // namespace kit
