// Writes the button bitmaps, status-bar icons and cursors into resources/, and contact sheets
// of each group for looking at them.
//   lyrano_artwork <resources folder> <folder of the contact sheets>
#include <cstdio>
#include <set>
#include <string>

#include "platform/app.h"
#include "tools/artwork/artwork.h"

namespace {

using namespace art;

bool g_ok = true;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "lyrano_artwork: cannot write %s\n", what.c_str());
        g_ok = false;
    }
}

// Palette buttons: base normal, +1 pressed, +2 disabled, +3 hot.
void WritePalettes(const std::string& sheets) {
    Sheet sheet(700);
    std::set<unsigned> seen;
    for (const Tool& t : PaletteTools()) {
        if (t.name == "separator") {  // one bitmap for all four looks
            Check(WriteBitmap(t.base, std::vector<COLORREF>(t.w * t.h, kMagenta), t.w, t.h), "separator");
            continue;
        }
        for (unsigned id = t.base; id < t.base + 4; ++id)
            if (!seen.insert(id).second) std::fprintf(stderr, "lyrano_artwork: bitmap %u drawn twice\n", id);
        Looks l = MakeLooks(Render(t.pic, t.w, t.h));
        Check(WriteBitmap(t.base, l.normal, t.w, t.h), std::to_string(t.base));
        Check(WriteBitmap(t.base + 1, l.pressed, t.w, t.h), std::to_string(t.base + 1));
        Check(WriteBitmap(t.base + 2, l.disabled, t.w, t.h), std::to_string(t.base + 2));
        Check(WriteBitmap(t.base + 3, l.hot, t.w, t.h), std::to_string(t.base + 3));
        for (const auto* px : {&l.normal, &l.hot, &l.pressed, &l.disabled})
            sheet.Add(FromColours(t.w, t.h, *px));
    }
    Check(sheet.Write(sheets + "/a2-art-palettes.png", sheets + "/a2-art-palettes-200.png"), "palette sheet");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lyrano_artwork <resources folder> <sheets folder>\n");
        return 2;
    }
    ly::InitTestApplication(argc, argv);
    OutRoot() = argv[1];
    const std::string sheets = argv[2];
    WritePalettes(sheets);
    ly::ShutdownApplication();
    return g_ok ? 0 : 1;
}
