/*
 * Resolves font names to faces, first among files the program registered, then through fontconfig,
 * and loads each face with FreeType for outlines and HarfBuzz for glyph lookup, advances and
 * metrics. Every face and lookup lives in one catalog that persists for the whole process. Access
 * to it goes through a recursive mutex, because public entry points hold the lock while they call
 * into code that takes it again. Faces are cached by file and index for good. Name, fallback and
 * system lookups are cached only for one registry generation. A Font pairs a face with a sanitized
 * size and scales every font-unit measure by size over units per em.
 */
#include "kit/text/Font.h"

#include <errno.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "kit/text/FontFace.h"

namespace kit {

namespace {

// What Core Text gives a font asked for at size zero (or at no sensible size).
constexpr double kDefaultPointSize = 12;

// A size of 0, a negative size or NaN all become 12 points.
double sanitizedSize(double size) {
    return std::isfinite(size) && size > 0 ? size : kDefaultPointSize;
}

// Every map below also stores null results, so a failed lookup is not repeated.
struct Catalog {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, std::shared_ptr<Font::Face>> faces;
    // Lookup caches, valid for one registry generation: registering a file
    // changes what fontconfig answers.
    unsigned generation = 0;
    std::unordered_map<std::string, std::shared_ptr<Font::Face>> strict;
    std::unordered_map<std::string, std::shared_ptr<Font::Face>> lenient;
    std::map<int, std::shared_ptr<Font::Face>> system;
    std::map<std::pair<std::string, char32_t>, std::shared_ptr<Font::Face>> fallback;
    std::shared_ptr<Font::Face> inert;

    // The faces map is left alone: a file and index open to the same face whatever is registered
    // later.
    void forgetLookupsIfStale() {
        unsigned current = text_detail::registryGeneration();
        if (current == generation) return;
        generation = current;
        strict.clear();
        lenient.clear();
        system.clear();
        fallback.clear();
    }
};

// Lives for the process: faces are shared with fonts that statics may hold
// until exit, so it is never torn down.
Catalog& catalog() {
    // Allocated once and never deleted, so faces held by statics stay valid until exit.
    static Catalog* instance = new Catalog;
    return *instance;
}

FT_Library library() {
    Catalog& c = catalog();
    // A failed init leaves the library null, and the next call tries again.
    if (!c.library && FT_Init_FreeType(&c.library) != 0) c.library = nullptr;
    return c.library;
}

std::string nameOf(hb_face_t* face, hb_ot_name_id_t id) {
    hb_language_t english = hb_language_from_string("en", -1);
    // The first call only measures. The second is given room for the terminator, and size comes
    // back as the count written, so resize drops the trailing NUL.
    unsigned length = hb_ot_name_get_utf8(face, id, english, nullptr, nullptr);
    if (length == 0) return {};
    std::string text(length + 1, '\0');
    unsigned size = length + 1;
    hb_ot_name_get_utf8(face, id, english, &size, text.data());
    text.resize(size);
    return text;
}

// Top of a glyph's outline in font units, for fonts whose OS/2 table does not
// carry cap or x height.
double outlineTop(FT_Face face, char32_t character) {
    FT_UInt glyph = FT_Get_Char_Index(face, character);
    // Glyph 0 means the character is absent, and 0 also stands for a glyph that fails to load or
    // has no outline.
    if (glyph == 0) return 0;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return static_cast<double>(box.yMax);
}

void addUnique(std::vector<std::string>& names, const std::string& name) {
    // Empty and repeated names are skipped and order is kept, so the first name added becomes the
    // face's familyName.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// --- outline decomposition ---------------------------------------------------

Point pointOf(const FT_Vector* v) {
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
}

int moveTo(const FT_Vector* to, void* user) {
    auto* path = static_cast<Path*>(user);
    // FreeType closes contours implicitly; our paths say so explicitly.
    if (!path->isEmpty()) path->closeSubpath();
    path->moveTo(pointOf(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    static_cast<Path*>(user)->lineTo(pointOf(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    // FreeType's conic segments are quadratic Beziers.
    static_cast<Path*>(user)->quadTo(pointOf(control), pointOf(to));
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Path*>(user)->curveTo(pointOf(c1), pointOf(c2), pointOf(to));
    return 0;
}

// --- fontconfig ----------------------------------------------------------------

int fcWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return FC_WEIGHT_REGULAR;
        case FontWeight::medium:
            return FC_WEIGHT_MEDIUM;
        case FontWeight::semibold:
            return FC_WEIGHT_DEMIBOLD;
        case FontWeight::bold:
            return FC_WEIGHT_BOLD;
    }
    // Reached only for a value outside the four listed weights.
    return FC_WEIGHT_REGULAR;
}

bool hasString(FcPattern* pattern, const char* object, const std::string& value) {
    FcChar8* s = nullptr;
    // A pattern can hold several values for one object, so each index is tried until fontconfig
    // reports no more.
    for (int i = 0; FcPatternGetString(pattern, object, i, &s) == FcResultMatch; ++i) {
        if (value == reinterpret_cast<const char*>(s)) return true;
    }
    return false;
}

// Whether fontconfig lists no font of the machine's own: no configuration,
// or one that names no font folder (an empty fonts.conf). Only the files the
// program registered itself are left then, and it is said once a process on
// standard error, as nothing else tells why text goes missing.
bool machineHasNoFonts() {
    FcConfig* config = FcConfigGetCurrent();
    const FcFontSet* fonts = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    if (fonts && fonts->nfont > 0) return false;
    static std::once_flag said;
    // call_once limits the message to one per process, yet the function still returns true on
    // every call.
    std::call_once(said, [] {
        std::fprintf(stderr,
                     "%s: fontconfig found no fonts (see FONTCONFIG_FILE and fonts-conf(5)); text is drawn "
                     "only in the fonts that come with the program\n",
                     program_invocation_short_name);
        std::fflush(stderr);
    });
    return true;
}

// On a machine without fonts, the registered face that stands in for a
// lenient or system lookup: upright, of one pitch where that is asked for,
// then of the nearest weight (OpenType classes). Null when none is registered.
std::shared_ptr<Font::Face> registeredStandIn(int weightClass, bool fixedPitch) {
    // Italic costs 10000 and a wrong pitch 5000, so upright outranks pitch and both outrank
    // weight. Asking for 700, an upright 400 costs 300 and beats a 700 italic at 10000.
    const auto cost = [&](const Font::Face& face) {
        return (face.italic ? 10000 : 0) + (fixedPitch && !FT_IS_FIXED_WIDTH(face.ft) ? 5000 : 0) +
               std::abs(face.weightClass - weightClass);
    };
    std::shared_ptr<Font::Face> best;
    for (const auto& face : text_detail::registeredFaces())
        if (face->ft && (!best || cost(*face) < cost(*best))) best = face;
    return best;
}

// The first font of fontconfig's ordering for `pattern` (best first) that
// `accept` takes and that opens as a face. Takes ownership of the pattern.
std::shared_ptr<Font::Face> firstMatch(FcPattern* pattern, const std::function<bool(FcPattern*)>& accept) {
    if (!pattern) return nullptr;
    // Without machine fonts fontconfig is skipped entirely, but the pattern is still destroyed
    // below.
    FcConfig* config = machineHasNoFonts() ? nullptr : FcConfigGetCurrent();
    std::shared_ptr<Font::Face> found;
    if (config) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // Defaults are filled in first so the sort can rank every installed font. Trim is false,
        // so candidates a better one would cover stay in the list.
        FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont && !found; ++i) {
                FcPattern* font = set->fonts[i];
                if (!accept(font)) continue;
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
                FcPatternGetInteger(font, FC_INDEX, 0, &index);
                // open may return a cached null for an unusable file, and the loop then moves on
                // to the next candidate.
                found = Font::Face::open(reinterpret_cast<const char*>(file), index);
            }
            FcFontSetDestroy(set);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

FcPattern* familyPattern(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    return pattern;
}

// Installed font whose PostScript name, full name or family is exactly `name`.
std::shared_ptr<Font::Face> installedNamed(const std::string& name) {
    // The name goes in as a family only to order the candidates, while acceptance demands an exact
    // match on the field being tried.
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FAMILY}) {
        auto face =
            firstMatch(familyPattern(name), [&](FcPattern* font) { return hasString(font, object, name); });
        if (face) return face;
    }
    return nullptr;
}

// Families that other platforms have and Linux lacks, each with the families
// drawn to its metrics, best first: text laid out for the one keeps its widths
// in the others. fontconfig's own aliases reach them from Helvetica, not from
// Helvetica Neue.
struct MetricFamilies {
    const char* family;  // compared without spaces
    std::array<const char*, 5> substitutes;
};
constexpr MetricFamilies kMetricFamilies[] = {
    {"HelveticaNeue", {"Helvetica", "Nimbus Sans", "TeX Gyre Heros", "Liberation Sans", "Arimo"}},
};

const MetricFamilies* metricFamiliesFor(const std::string& family) {
    std::string squeezed = family;
    // Spaces are removed before comparing, so "Helvetica Neue" matches the entry.
    std::erase(squeezed, ' ');
    for (const MetricFamilies& entry : kMetricFamilies) {
        if (squeezed == entry.family) return &entry;
    }
    return nullptr;
}

// fontconfig's substitute for a name it may not know, reading a style after a
// hyphen the way PostScript names carry one ("Family-Bold"). A family of the
// metric table tries its substitutes, in order, before the generic sans.
std::shared_ptr<Font::Face> substitute(const std::string& name) {
    std::string family = name;
    std::string style;
    // The split is at the last hyphen, and a hyphen at position 0 leaves the whole name as family.
    // "Foo-BoldItalic" gives family Foo and style BoldItalic, which ask for bold and italic.
    if (auto dash = name.rfind('-'); dash != std::string::npos && dash > 0) {
        family = name.substr(0, dash);
        style = name.substr(dash + 1);
    }
    FcPattern* pattern = familyPattern(family);
    if (!pattern) return nullptr;
    if (const MetricFamilies* metric = metricFamiliesFor(family)) {
        // The substitutes follow the asked-for family in the pattern, so fontconfig prefers that
        // family and then each substitute in order.
        for (const char* substitute : metric->substitutes)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(substitute));
    }
    auto contains = [&](const char* word) { return style.find(word) != std::string::npos; };
    int weight = -1;
    // Longer words are tested before the words they contain. "SemiBold" contains "Bold" but
    // becomes demibold, and "ExtraLight" is tested before "Light".
    if (contains("Thin") || contains("Hairline"))
        weight = FC_WEIGHT_THIN;
    else if (contains("UltraLight") || contains("ExtraLight"))
        weight = FC_WEIGHT_EXTRALIGHT;
    else if (contains("Light"))
        weight = FC_WEIGHT_LIGHT;
    else if (contains("SemiBold") || contains("Semibold") || contains("DemiBold") || contains("Demi"))
        weight = FC_WEIGHT_DEMIBOLD;
    else if (contains("ExtraBold") || contains("UltraBold"))
        weight = FC_WEIGHT_EXTRABOLD;
    else if (contains("Black") || contains("Heavy"))
        weight = FC_WEIGHT_BLACK;
    else if (contains("Bold"))
        weight = FC_WEIGHT_BOLD;
    else if (contains("Medium"))
        weight = FC_WEIGHT_MEDIUM;
    if (machineHasNoFonts()) {
        FcPatternDestroy(pattern);
        return registeredStandIn(weight >= 0 ? FcWeightToOpenType(weight) : 400, false);
    }
    if (weight >= 0) FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    if (contains("Italic") || contains("Oblique")) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    return firstMatch(pattern, [](FcPattern*) { return true; });
}

std::shared_ptr<Font::Face> generic(const char* family, FontWeight weight) {
    if (machineHasNoFonts())
        return registeredStandIn(FcWeightToOpenType(fcWeight(weight)),
                                 std::string_view(family) == "monospace");
    FcPattern* pattern = familyPattern(family);
    if (!pattern) return nullptr;
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    return firstMatch(pattern, [](FcPattern*) { return true; });
}

std::shared_ptr<Font::Face> inertFace() {
    Catalog& c = catalog();
    // The inert face is default-constructed with no FreeType or HarfBuzz handle, so glyph and
    // advance return 0 for it.
    if (!c.inert) c.inert = std::make_shared<Font::Face>();
    return c.inert;
}

// The registered face for `name`: PostScript names first, then full names,
// then families (the most regular face of the family).
std::shared_ptr<Font::Face> registeredNamed(const std::string& name) {
    // Registered files are searched before installed ones, PostScript names first, then full
    // names.
    auto faces = text_detail::registeredFaces();
    for (const auto& face : faces) {
        if (face->postScriptName == name) return face;
    }
    for (const auto& face : faces) {
        if (face->fullName == name) return face;
    }
    std::shared_ptr<Font::Face> best;
    // Among faces of the family, the one nearest weight 400 wins, with italic adding 1000. A 300
    // at distance 100 beats a 700 at distance 300.
    auto distance = [](const Font::Face& f) { return std::abs(f.weightClass - 400) + (f.italic ? 1000 : 0); };
    for (const auto& face : faces) {
        const auto& names = face->familyNames;
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        if (!best || distance(*face) < distance(*best)) best = face;
    }
    return best;
}

std::shared_ptr<Font::Face> strictFace(const std::string& name) {
    // Registered lookups are not cached, since each registration can change the answer.
    if (auto face = registeredNamed(name)) return face;
    Catalog& c = catalog();
    c.forgetLookupsIfStale();
    if (auto it = c.strict.find(name); it != c.strict.end()) return it->second;
    // The installed result is cached per name for this generation, even when it is null.
    auto face = installedNamed(name);
    c.strict.emplace(name, face);
    return face;
}

}  // namespace

// --- Face ------------------------------------------------------------------------

Font::Face::~Face() {
    if (hb) hb_font_destroy(hb);
    if (ft) FT_Done_Face(ft);
}

int Font::Face::faceCount(const std::string& file) {
    std::lock_guard lock(text_detail::catalogMutex());
    FT_Library lib = library();
    FT_Face face = nullptr;
    // Index -1 asks FreeType only for the face count; a file it cannot open counts 0.
    if (!lib || FT_New_Face(lib, file.c_str(), -1, &face) != 0) return 0;
    int count = static_cast<int>(face->num_faces);
    FT_Done_Face(face);
    return count;
}

std::shared_ptr<Font::Face> Font::Face::open(const std::string& file, int index) {
    // Recursive, because callers such as firstMatch already hold this lock when they reach here.
    std::lock_guard lock(text_detail::catalogMutex());
    Catalog& c = catalog();
    auto key = std::make_pair(file, index);
    if (auto it = c.faces.find(key); it != c.faces.end()) return it->second;

    // Files that cannot be used are remembered too: fontconfig offers the
    // same unusable candidates to many lookups.
    auto face = load(file, index);
    c.faces.emplace(key, face);
    return face;
}

std::shared_ptr<Font::Face> Font::Face::load(const std::string& file, int index) {
    FT_Library lib = library();
    FT_Face ft = nullptr;
    // A negative index, which FreeType reads as a count query, is refused.
    if (!lib || index < 0 || FT_New_Face(lib, file.c_str(), index, &ft) != 0) return nullptr;
    auto face = std::make_shared<Face>();
    face->ft = ft;
    face->file = file;
    face->index = index;
    // Shaping and metrics need the OpenType tables; bare Type 1 or bitmap
    // fonts are left to fontconfig's next candidate.
    if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft)) return nullptr;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) return nullptr;
    // Only the low 16 bits select the face in the file; the bits above name a variable-font
    // instance.
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index & 0xFFFF));
    // The face keeps its own reference to the blob, so the blob can be released here.
    hb_blob_destroy(blob);
    face->hb = hb_font_create(hbFace);
    unsigned upem = hb_face_get_upem(hbFace);
    // A zero units-per-em becomes 1000, so toPoints never divides by zero.
    face->unitsPerEm = upem > 0 ? upem : 1000;
    // Unhinted, in font units: every measure is scaled to points by the Font.
    hb_font_set_scale(face->hb, static_cast<int>(face->unitsPerEm), static_cast<int>(face->unitsPerEm));
    // The instance number counts from 1, with 0 meaning the default. Index 0x20003 opens face 3 at
    // named instance 1.
    if (int instance = index >> 16; instance > 0)
        hb_font_set_var_named_instance(face->hb, static_cast<unsigned>(instance - 1));

    if (const char* ps = FT_Get_Postscript_Name(ft)) face->postScriptName = ps;
    if (face->postScriptName.empty()) face->postScriptName = nameOf(hbFace, HB_OT_NAME_ID_POSTSCRIPT_NAME);
    face->fullName = nameOf(hbFace, HB_OT_NAME_ID_FULL_NAME);
    // The typographic family goes first, then the legacy family, then FreeType's, so familyName
    // prefers the typographic one.
    addUnique(face->familyNames, nameOf(hbFace, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY));
    addUnique(face->familyNames, nameOf(hbFace, HB_OT_NAME_ID_FONT_FAMILY));
    if (ft->family_name) addUnique(face->familyNames, ft->family_name);
    if (!face->familyNames.empty()) face->familyName = face->familyNames.front();
    hb_face_destroy(hbFace);

    // weightClass is taken from OS/2 only when the table is present and usable; otherwise it keeps
    // its default.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        face->weightClass = os2->usWeightClass;
    }
    face->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;

    // HarfBuzz reads hhea, or OS/2's typographic metrics when the font asks
    // for them, as the clocks' text metrics expect.
    hb_position_t v = 0;
    face->ascender =
        hb_ot_metrics_get_position(face->hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v) ? v : ft->ascender;
    // Negated so that descent is a positive distance below the baseline, so -200 becomes 200.
    face->descender = -(
        hb_ot_metrics_get_position(face->hb, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v) ? v : ft->descender);
    face->lineGap = hb_ot_metrics_get_position(face->hb, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &v)
                        ? v
                        : std::max(0, ft->height - ft->ascender + ft->descender);
    face->capHeight = hb_ot_metrics_get_position(face->hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &v) ? v : 0;
    // A missing cap height is measured as the top of the H outline, and x height likewise from x.
    if (face->capHeight <= 0) face->capHeight = outlineTop(ft, U'H');
    face->xHeight = hb_ot_metrics_get_position(face->hb, HB_OT_METRICS_TAG_X_HEIGHT, &v) ? v : 0;
    if (face->xHeight <= 0) face->xHeight = outlineTop(ft, U'x');
    return face;
}

bool Font::Face::hasGlyph(char32_t character) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph glyph, so it counts as absent.
    return hb && hb_font_get_nominal_glyph(hb, character, &glyph) && glyph != 0;
}

Path Font::Face::outline(std::uint32_t glyph) {
    // Out-of-range glyphs return an empty path without taking the face's lock.
    if (!ft || glyph >= static_cast<std::uint32_t>(ft->num_glyphs)) return {};
    // The face's mutex guards the outline cache and FreeType's single glyph slot that each load
    // overwrites.
    std::lock_guard lock(mutex);
    if (auto it = outlines.find(glyph); it != outlines.end()) return it->second;
    Path path;
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = moveTo;
        funcs.line_to = lineTo;
        funcs.conic_to = conicTo;
        funcs.cubic_to = cubicTo;
        // A failed decomposition leaves an empty path, which is cached like any other.
        if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &path) != 0) path = Path();
        if (!path.isEmpty()) path.closeSubpath();
    }
    // Empty outlines are cached too, so a glyph with no outline is loaded only once.
    outlines.emplace(glyph, path);
    return path;
}

namespace text_detail {

std::recursive_mutex& catalogMutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

std::shared_ptr<Font::Face> fallbackFace(const Font::Face& base, char32_t character) {
    std::lock_guard lock(catalogMutex());
    Catalog& c = catalog();
    c.forgetLookupsIfStale();
    // The key is the base face's family, so faces of one family share fallbacks per character.
    auto key = std::make_pair(base.familyName, character);
    if (auto it = c.fallback.find(key); it != c.fallback.end()) return it->second;
    std::shared_ptr<Font::Face> face;
    if (FcPattern* pattern = familyPattern(base.familyName.empty() ? "sans-serif" : base.familyName)) {
        if (FcCharSet* set = FcCharSetCreate()) {
            FcCharSetAddChar(set, character);
            FcPatternAddCharSet(pattern, FC_CHARSET, set);
            FcCharSetDestroy(set);
        }
        // The fallback is sought at the base face's weight.
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(base.weightClass));
        // Only a font whose charset lists the character is accepted, since the sort also returns
        // fonts that lack it.
        face = firstMatch(pattern, [&](FcPattern* font) {
            FcCharSet* set = nullptr;
            return FcPatternGetCharSet(font, FC_CHARSET, 0, &set) == FcResultMatch &&
                   FcCharSetHasChar(set, character);
        });
        // A candidate whose HarfBuzz cmap gives no glyph for the character is dropped, and that
        // null is cached.
        if (face && !face->hasGlyph(character)) face = nullptr;
    }
    c.fallback.emplace(key, face);
    return face;
}

}  // namespace text_detail

// --- Font ------------------------------------------------------------------------

Font::Font(std::shared_ptr<Face> face, double size)
    : face_(face ? std::move(face) : inertFace()), size_(sanitizedSize(size)) {}

std::optional<Font> Font::named(const std::string& name, double size) {
    std::lock_guard lock(text_detail::catalogMutex());
    // Unlike lenient, a name that resolves to no face yields no Font at all.
    if (auto face = strictFace(name)) return Font(face, size);
    return std::nullopt;
}

Font Font::lenient(const std::string& name, double size) {
    std::lock_guard lock(text_detail::catalogMutex());
    // Strict matches win. Otherwise fontconfig's substitute is tried, then the regular sans, and
    // the result is cached per name for this generation.
    if (auto face = strictFace(name)) return Font(face, size);
    Catalog& c = catalog();
    c.forgetLookupsIfStale();
    auto it = c.lenient.find(name);
    if (it == c.lenient.end()) {
        auto face = substitute(name);
        if (!face) face = generic("sans-serif", FontWeight::regular);
        it = c.lenient.emplace(name, face).first;
    }
    // A null cached face still makes a Font, because the constructor puts the inert face in its
    // place.
    return Font(it->second, size);
}

namespace {
enum class Pitch { proportional, monospaced, monospacedDigits };

Font systemFont(Pitch pitch, double size, FontWeight weight) {
    std::lock_guard lock(text_detail::catalogMutex());
    Catalog& c = catalog();
    c.forgetLookupsIfStale();
    // Three pitches per weight give each pair of weight and pitch its own key.
    int key = static_cast<int>(weight) * 3 + static_cast<int>(pitch);
    auto it = c.system.find(key);
    if (it == c.system.end()) {
        std::shared_ptr<Font::Face> sans = generic("sans-serif", weight);
        std::shared_ptr<Font::Face> face = sans;
        if (pitch == Pitch::monospaced ||
            (pitch == Pitch::monospacedDigits && !Font(sans, kDefaultPointSize).hasEqualWidthDigits())) {
            face = generic("monospace", weight);
            // Without a monospace face the sans is used even for a monospaced request.
            if (!face) face = sans;
        }
        it = c.system.emplace(key, face).first;
    }
    return Font(it->second, size);
}
}  // namespace

Font Font::system(double size, FontWeight weight) {
    return systemFont(Pitch::proportional, size, weight);
}

Font Font::monospacedSystem(double size, FontWeight weight) {
    return systemFont(Pitch::monospaced, size, weight);
}

Font Font::monospacedDigitSystem(double size, FontWeight weight) {
    return systemFont(Pitch::monospacedDigits, size, weight);
}

Font Font::withSize(double size) const {
    return Font(face_, size);
}

double Font::size() const {
    return size_;
}
std::string Font::postScriptName() const {
    return face_->postScriptName;
}
std::string Font::familyName() const {
    return face_->familyName;
}
std::string Font::fullName() const {
    return face_->fullName;
}

namespace {
double toPoints(const Font::Face& face, double units, double size) {
    // 800 units at 12 points in a 1000-unit em give 9.6 points.
    return units * size / face.unitsPerEm;
}
}  // namespace

double Font::ascent() const {
    return toPoints(*face_, face_->ascender, size_);
}
double Font::descent() const {
    return toPoints(*face_, face_->descender, size_);
}
double Font::leading() const {
    return toPoints(*face_, face_->lineGap, size_);
}
double Font::capHeight() const {
    return toPoints(*face_, face_->capHeight, size_);
}
double Font::xHeight() const {
    return toPoints(*face_, face_->xHeight, size_);
}
double Font::unitsPerEm() const {
    return face_->unitsPerEm;
}

bool Font::hasEqualWidthDigits() const {
    // -1 marks that no digit has been measured yet.
    double width = -1;
    for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
        const std::uint32_t g = glyph(digit);
        // Any missing digit fails the test.
        if (g == 0) return false;
        const double a = advance(g);
        if (width >= 0 && a != width) return false;
        width = a;
    }
    // Requiring a positive width rejects fonts whose digits all advance by 0, the inert face among
    // them.
    return width > 0;
}

std::uint32_t Font::glyph(char32_t character) const {
    hb_codepoint_t glyph = 0;
    if (!face_->hb || !hb_font_get_nominal_glyph(face_->hb, character, &glyph)) return 0;
    return glyph;
}

double Font::advance(std::uint32_t glyph) const {
    // Glyph numbers beyond the face's count return 0 rather than querying HarfBuzz.
    if (!face_->hb || !face_->ft || glyph >= static_cast<std::uint32_t>(face_->ft->num_glyphs)) return 0;
    return toPoints(*face_, hb_font_get_glyph_h_advance(face_->hb, glyph), size_);
}

Path Font::glyphPath(std::uint32_t glyph) const {
    Path outline = face_->outline(glyph);
    if (outline.isEmpty()) return outline;
    // Outlines are cached in font units and scaled for each call, so one cache serves every size.
    double k = size_ / face_->unitsPerEm;
    return outline.transformed(AffineTransform::scaling(k, k));
}

}  // namespace kit
