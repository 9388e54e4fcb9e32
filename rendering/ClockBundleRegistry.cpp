/*
 * Keeps a table from clock identifier to a type-erased entry, built once on first use from the
 * bundles inserted in bundles(). makeView and options look an identifier up and forward to that
 * entry's functions. An unknown identifier gives null or an empty list. makeView registers the
 * bundled fonts before building any renderer.
 */
#include "rendering/ClockBundleRegistry.h"

#include <functional>
#include <unordered_map>

#include "faces/BundledFonts.h"
#include "kit/foundation/ProgrammingError.h"
#include "rendering/renderers/AmbertollRenderer.h"
#include "rendering/renderers/BrimseyRenderer.h"
#include "rendering/renderers/CaddrelRenderer.h"
#include "rendering/renderers/DunmereRenderer.h"
#include "rendering/renderers/FennickRenderer.h"
#include "rendering/renderers/LumbrookRenderer.h"
#include "rendering/renderers/NoverlyRenderer.h"
#include "rendering/renderers/OstrevelRenderer.h"
#include "rendering/renderers/PallowinRenderer.h"
#include "rendering/renderers/QuorletRenderer.h"
#include "rendering/renderers/RessarinRenderer.h"
#include "rendering/renderers/SkellanRenderer.h"
#include "rendering/renderers/TarrowbyRenderer.h"
#include "rendering/renderers/VelmarchRenderer.h"
#include "rendering/renderers/WolvaneRenderer.h"
#include "rendering/renderers/YarrowetRenderer.h"

namespace tindrel {

namespace {

// Wraps a bundle's static makeView and bundleOptions in std::function, so that different bundle
// types share one value type in the map.
struct Entry {
    std::function<std::shared_ptr<DisplayLinkView>(std::shared_ptr<TimeProvider>)> makeView;
    std::function<std::vector<ClockOption>()> options;
};

using Table = std::unordered_map<std::string, Entry>;

template <ClockBundle B>
void insert(Table& table) {
    const std::string id = B::clockID;
    // The check comes before emplace because emplace on an existing key would keep the first entry
    // and drop the second without a word.
    if (table.contains(id)) kit::programmingError("two clock bundles share the identifier \"" + id + "\"");
    table.emplace(id, Entry{[](std::shared_ptr<TimeProvider> tp) -> std::shared_ptr<DisplayLinkView> {
                                return B::makeView(std::move(tp));
                            },
                            [] { return bundleOptions<B>(); }});
}

const Table& bundles() {
    // A function-local static is initialised once, on the first call, and stays const after that.
    // reserve(16) matches the sixteen inserts below.
    static const Table table = [] {
        Table t;
        t.reserve(16);
        insert<QuorletBundle>(t);
        insert<VelmarchBundle>(t);
        insert<DunmereBundle>(t);
        insert<OstrevelBundle>(t);
        insert<PallowinBundle>(t);
        insert<CaddrelBundle>(t);
        insert<WolvaneBundle>(t);
        insert<RessarinBundle>(t);
        insert<AmbertollBundle>(t);
        insert<BrimseyBundle>(t);
        insert<NoverlyBundle>(t);
        insert<LumbrookBundle>(t);
        insert<FennickBundle>(t);
        insert<SkellanBundle>(t);
        insert<TarrowbyBundle>(t);
        insert<YarrowetBundle>(t);
        return t;
    }();
    return table;
}

}  // namespace

std::shared_ptr<DisplayLinkView> ClockBundleRegistry::makeView(const std::string& clockID,
                                                               std::shared_ptr<TimeProvider> timeProvider) {
    const auto it = bundles().find(clockID);
    // An unknown identifier returns before the fonts are registered.
    if (it == bundles().end()) return nullptr;
    // The shipped fonts are there before any clock looks a font up: on a
    // machine without fonts they stand in for the ones it asks for.
    BundledFonts::registerAll();
    return it->second.makeView(std::move(timeProvider));
}

std::vector<ClockOption> ClockBundleRegistry::options(const std::string& clockID) {
    const auto it = bundles().find(clockID);
    if (it == bundles().end()) return {};
    // The option list is rebuilt on every call from the bundle's options(), or is empty when the
    // bundle declares none.
    return it->second.options();
}

std::set<std::string> ClockBundleRegistry::registeredClockIDs() {
    std::set<std::string> ids;
    // std::set returns the identifiers sorted, independent of the unordered map's iteration order.
    for (const auto& [id, entry] : bundles()) ids.insert(id);
    return ids;
}

}  // namespace tindrel
