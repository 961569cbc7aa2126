// Writes the button bitmaps, status-bar icons and cursors into resources/, and contact sheets
// of each group for looking at them.
//   lyrano_artwork <resources folder> <folder of the contact sheets>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "platform/app.h"
#include "tools/artwork/artwork.h"

namespace {

using namespace art;

// Cleared by the first failed Check and never set again; main turns it into the exit code.
bool g_ok = true;

// Reports a failure and returns, so the run goes on and one pass names each file that could not be
// written.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "lyrano_artwork: cannot write %s\n", what.c_str());
        g_ok = false;
    }
}

// Palette buttons: base normal, +1 pressed, +2 disabled, +3 hot.
void WritePalettes(const std::string& sheets) {
    Sheet sheet(700);
    // Bitmap ids used so far. A tool takes four from its base, so two bases less than 4 apart
    // collide and the later one overwrites a bitmap. That is only reported and does not change the
    // exit code.
    std::set<unsigned> seen;
    for (const Tool& t : PaletteTools()) {
        // Leaves the loop body before the id check, as a separator writes its base alone and
        // claims no ids after it. It is not put on the sheet either.
        if (t.name == "separator") {  // one bitmap for all four looks
            Check(WriteBitmap(t.base, std::vector<COLORREF>(t.w * t.h, kMagenta), t.w, t.h), "separator");
            continue;
        }
        for (unsigned id = t.base; id < t.base + 4; ++id)
            if (!seen.insert(id).second) std::fprintf(stderr, "lyrano_artwork: bitmap %u drawn twice\n", id);
        // The picture is rendered once and the four looks are derived from it, so they share the
        // same shape.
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

// Bar and console buttons: base pressed, +1 normal, +2 disabled, +3 hot (846 for the Main View
// button, whose base is 833).
void WriteButtons(const std::vector<Tool>& tools, Sheet& sheet) {
    for (const Tool& t : tools) {
        Looks l = MakeLooks(Render(t.pic, t.w, t.h));
        // Main View's hot look goes to 846, not to 833 + 3 = 836.
        const unsigned hot = t.base == 833 ? 846 : t.base + 3;
        Check(WriteBitmap(t.base, l.pressed, t.w, t.h), std::to_string(t.base));
        Check(WriteBitmap(t.base + 1, l.normal, t.w, t.h), std::to_string(t.base + 1));
        Check(WriteBitmap(t.base + 2, l.disabled, t.w, t.h), std::to_string(t.base + 2));
        Check(WriteBitmap(hot, l.hot, t.w, t.h), std::to_string(hot));
        // Asks for the width of all four looks before adding the first, to keep a button's looks
        // together in a row.
        sheet.NewRowIfWide(t.w * 4 + 16);
        for (const auto* px : {&l.normal, &l.hot, &l.pressed, &l.disabled})
            sheet.Add(FromColours(t.w, t.h, *px));
        sheet.Gap(8);
    }
}

void WriteBars(const std::string& sheets) {
    Sheet sheet(700);
    WriteButtons(BarTools(), sheet);
    Check(sheet.Write(sheets + "/a2-art-bars.png", sheets + "/a2-art-bars-200.png"), "bar sheet");
}

std::vector<COLORREF> Pixels(int w, int h, COLORREF fill) {
    return std::vector<COLORREF>(static_cast<std::size_t>(w) * h, fill);
}

// Pixels are stored row by row from the top. There is no range check: an x of w or more would land
// in the next row, so callers keep their loops inside the bitmap.
void Put(std::vector<COLORREF>& px, int w, int x, int y, COLORREF c) {
    px[static_cast<std::size_t>(y) * w + x] = c;
}

// The slider's track (enabled, disabled), its thumb (normal, hot, disabled) and the fly-out marker.
void WriteConsoleControls(Sheet& sheet);

// Draws the slider, the marker and the balls pixel by pixel, then hands the same sheet to
// WriteConsoleControls, so it is written only after that call.
void WriteConsole(const std::string& sheets) {
    Sheet sheet(700);
    WriteButtons(ConsoleTools(), sheet);
    sheet.NewRow();
    const int tw = 120, th = 16;
    for (int disabled = 0; disabled < 2; ++disabled) {
        std::vector<COLORREF> px = Pixels(tw, th, kFace);
        const COLORREF dark = disabled ? RGB(190, 190, 190) : RGB(120, 120, 120);
        for (int x = 2; x < tw - 2; ++x) {
            Put(px, tw, x, 7, dark);
            Put(px, tw, x, 8, disabled ? RGB(225, 225, 225) : RGB(200, 200, 200));
            Put(px, tw, x, 9, kWhite);
        }
        for (int y = 2; y < 5; ++y) Put(px, tw, tw / 2, y, dark);
        for (int y = 11; y < 14; ++y) Put(px, tw, tw / 2, y, dark);
        // The end ticks at columns 7 and 112 match the middle of the 15 pixel wide thumb below
        // when it lies flush with either end: 0 + 7 and 105 + 7.
        for (int y = 3; y < 5; ++y) {
            Put(px, tw, 7, y, dark);
            Put(px, tw, tw - 8, y, dark);
        }
        Check(WriteBitmap(668 + disabled, px, tw, th), "slider track");
        sheet.Add(FromColours(tw, th, px));
    }
    const int bw = 15, bh = 16;
    for (int look = 0; look < 3; ++look) {  // normal, hot, disabled
        const COLORREF face = look == 1 ? RGB(200, 225, 250) : kFace;
        std::vector<COLORREF> px = Pixels(bw, bh, face);
        const COLORREF outer = look == 2 ? RGB(170, 170, 170) : RGB(64, 64, 64);
        const COLORREF shadow = look == 2 ? RGB(200, 200, 200) : RGB(150, 150, 150);
        for (int x = 0; x < bw; ++x) {
            Put(px, bw, x, 0, kWhite);
            Put(px, bw, x, bh - 1, outer);
            Put(px, bw, x, bh - 2, shadow);
        }
        // The columns are drawn after the rows and win where they cross. That turns the
        // bottom-left corner white, so the line after this loop sets it back to the outer colour.
        for (int y = 0; y < bh; ++y) {
            Put(px, bw, 0, y, kWhite);
            Put(px, bw, bw - 1, y, outer);
            Put(px, bw, bw - 2, y, shadow);
        }
        Put(px, bw, 0, bh - 1, outer);
        // Two grip lines, each a shadow column with a white one to its right.
        for (int y = 4; y < 12; ++y) {
            Put(px, bw, 5, y, shadow);
            Put(px, bw, 6, y, kWhite);
            Put(px, bw, 8, y, shadow);
            Put(px, bw, 9, y, kWhite);
        }
        Check(WriteBitmap(670 + look, px, bw, bh), "slider thumb");
        sheet.Add(FromColours(bw, bh, px));
    }
    // fly-out marker: a small black triangle in the bottom-right corner
    std::vector<COLORREF> m = Pixels(10, 10, kMagenta);
    // Each row is one pixel longer than the one above: y = 4 has only x = 8, and y = 8 has x = 4
    // to 8. Row and column 9 stay magenta.
    for (int y = 4; y < 9; ++y)
        for (int x = 9 - (y - 3); x < 9; ++x) Put(m, 10, x, y, kBlack);
    Check(WriteBitmap(334, m, 10, 10), "fly-out marker");
    sheet.Add(FromColours(10, 10, m));
    // karaoke balls, 32 x 32 on magenta: a dark one for light backgrounds (366) and a light one
    // for dark backgrounds (267); shaded from a highlight at the upper left, hard-edged so that
    // no magenta fringe shows
    const struct {
        unsigned id;
        COLORREF rim, light;
    } balls[] = {{366, RGB(40, 0, 110), RGB(150, 120, 255)}, {267, RGB(230, 170, 0), RGB(255, 255, 210)}};
    for (const auto& ball : balls) {
        std::vector<COLORREF> px = Pixels(32, 32, kMagenta);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Measured from the pixel's middle, so that the disc of radius 14 is symmetrical
                // about (16, 16). Pixels outside it keep the magenta.
                const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
                if (dx * dx + dy * dy > 14.0 * 14.0) continue;
                const double hx = x + 0.5 - 11, hy = y + 0.5 - 11;
                // 0 at the highlight, 1 at the rim colour. The far side of the ball is about 21
                // from the highlight, so the quotient can pass 1; without the limit, the green of
                // ball 366, going from 120 to 0, would turn negative and not fit a BYTE. Halfway,
                // its red is 95.
                const double t = std::min(1.0, std::sqrt(hx * hx + hy * hy) / 20.0);
                const auto mix = [t](int a, int b) { return static_cast<BYTE>(b + (a - b) * t); };
                Put(px, 32, x, y,
                    RGB(mix(GetRValue(ball.rim), GetRValue(ball.light)),
                        mix(GetGValue(ball.rim), GetGValue(ball.light)),
                        mix(GetBValue(ball.rim), GetBValue(ball.light))));
            }
        Check(WriteBitmap(ball.id, px, 32, 32), "karaoke ball");
        sheet.Add(FromColours(32, 32, px));
    }
    WriteConsoleControls(sheet);
    Check(sheet.Write(sheets + "/a2-art-console.png", sheets + "/a2-art-console-200.png"), "console sheet");
}

// The playback console's masked pictures: a picture is black where its mask is white, so that
// the mask ANDed and the picture ORed onto the background show the background around it.
void Masked(unsigned id, unsigned maskId, const std::vector<COLORREF>& px, int w, int h, Sheet& sheet) {
    std::vector<COLORREF> picture = px, mask = px;
    for (std::size_t i = 0; i < px.size(); ++i) {
        // Only the exact value of kMagenta counts as clear, so a drawing must not blend its edges
        // into the background.
        const bool clear = px[i] == kMagenta;
        picture[i] = clear ? kBlack : px[i];
        mask[i] = clear ? kWhite : kBlack;
    }
    Check(WriteBitmap(id, picture, w, h), std::to_string(id));
    // A maskId of 0 means that the picture has no mask of its own.
    if (maskId) Check(WriteBitmap(maskId, mask, w, h), std::to_string(maskId));
    sheet.Add(FromColours(w, h, picture));
    if (maskId) sheet.Add(FromColours(w, h, mask));
}

// The console's scroll bars (groove and thumb with their masks), its check boxes (unchecked,
// checked, one mask) and the scroll bar of its drop-down lists (groove and thumb, unmasked).
void WriteConsoleControls(Sheet& sheet) {
    sheet.NewRow();
    const int gw = 100, gh = 14;
    std::vector<COLORREF> groove = Pixels(gw, gh, kMagenta);
    for (int x = 2; x < gw - 2; ++x) {
        Put(groove, gw, x, 5, RGB(110, 110, 110));
        Put(groove, gw, x, 6, RGB(60, 60, 60));
        Put(groove, gw, x, 7, RGB(170, 170, 170));
        Put(groove, gw, x, 8, kWhite);
    }
    // Eleven ticks, with the first, middle and last longer. Multiplying before dividing spreads
    // the rounding: they run from x = 3 over 49 to 96, whereas a whole step of 93 / 10 = 9 would
    // end at 93.
    for (int k = 0; k <= 10; ++k)
        for (int y = 10; y < (k % 5 == 0 ? 14 : 12); ++y)
            Put(groove, gw, 3 + k * (gw - 7) / 10, y, RGB(90, 90, 90));
    Masked(761, 762, groove, gw, gh, sheet);
    const int tw = 9, th = 14;
    std::vector<COLORREF> thumb = Pixels(tw, th, kMagenta);
    for (int y = 0; y < th - 3; ++y)
        for (int x = 0; x < tw; ++x) {
            const bool edge = x == 0 || x == tw - 1 || y == 0;
            Put(thumb, tw, x, y,
                edge ? RGB(50, 50, 50) : (x < tw / 2 ? RGB(215, 225, 240) : RGB(170, 185, 210)));
        }
    // Each row loses a pixel on both sides: 1 to 7, then 2 to 6, then 3 to 5, which leaves a blunt
    // tip three pixels wide.
    for (int y = th - 3; y < th; ++y)  // the point under the body
        for (int x = y - (th - 3) + 1; x < tw - (y - (th - 3)) - 1; ++x)
            Put(thumb, tw, x, y, RGB(50, 50, 50));
    for (int y = 3; y < th - 5; y += 2) Put(thumb, tw, tw / 2, y, RGB(80, 80, 80));
    Masked(763, 764, thumb, tw, th, sheet);

    const int bw = 13;
    for (int checked = 0; checked < 2; ++checked) {
        std::vector<COLORREF> box = Pixels(bw, bw, kMagenta);
        // The outermost ring of pixels stays magenta, so the box itself is 11 x 11.
        for (int y = 1; y < bw - 1; ++y)
            for (int x = 1; x < bw - 1; ++x) {
                const bool edge = x == 1 || y == 1 || x == bw - 2 || y == bw - 2;
                Put(box, bw, x, y, edge ? RGB(60, 60, 60) : (checked ? RGB(255, 210, 70) : kWhite));
            }
        if (checked) {
            const int tick[][2] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
            for (const auto& p : tick) {
                Put(box, bw, p[0], p[1], kBlack);
                Put(box, bw, p[0], p[1] + 1, kBlack);
            }
        }
        // A mask depends only on which pixels are magenta, and that is the same for both boxes.
        // The checked one writes the mask 20813 and the unchecked one passes 0.
        Masked(checked ? 20814 : 20815, checked ? 20813 : 0, box, bw, bw, sheet);
    }
    // Lane and knob fill their whole rectangles, so they are written directly instead of through
    // Masked.
    const int lw = 11, lh = 100;
    std::vector<COLORREF> lane = Pixels(lw, lh, RGB(225, 225, 225));
    for (int y = 0; y < lh; ++y) Put(lane, lw, 0, y, RGB(160, 160, 160));
    Check(WriteBitmap(20817, lane, lw, lh), "20817");
    sheet.Add(FromColours(lw, lh, lane));
    const int kw = 11, kh = 20;
    std::vector<COLORREF> knob = Pixels(kw, kh, RGB(190, 200, 220));
    for (int y = 0; y < kh; ++y) {
        Put(knob, kw, 0, y, kWhite);
        Put(knob, kw, kw - 1, y, RGB(70, 70, 70));
    }
    // Drawn after the side columns, so the top right corner ends up white and the bottom left one
    // dark.
    for (int x = 0; x < kw; ++x) {
        Put(knob, kw, x, 0, kWhite);
        Put(knob, kw, x, kh - 1, RGB(70, 70, 70));
    }
    Check(WriteBitmap(20819, knob, kw, kh), "20819");
    sheet.Add(FromColours(kw, kh, knob));
}

// Status-bar icons: pane p in state s is 40900 + 4p + s.
void WriteIcons(const std::string& sheets) {
    Sheet sheet(400);
    for (const Tool& t : IconTools()) {
        std::vector<Image> states = IconStates(Render(t.pic, t.w, t.h));
        // The order of IconStates sets the file names: for base 40904, the disabled look is
        // 40907.png.
        for (unsigned s = 0; s < 4; ++s) {
            Check(WritePng(OutRoot() + "/icons/" + std::to_string(t.base + s) + ".png", states[s], true),
                  std::to_string(t.base + s));
            sheet.Add(states[s]);
        }
        sheet.NewRow();
    }
    Check(sheet.Write(sheets + "/a2-art-icons.png", sheets + "/a2-art-icons-200.png"), "icon sheet");
}

void WriteCursors(const std::string& sheets) {
    Sheet sheet(700);
    for (const CursorArt& c : Cursors()) {
        // Cursors of the set go into the subfolder enfcur, the program's own directly into
        // cursors.
        const std::string stem = OutRoot() + "/cursors/" + (c.inSet ? "enfcur/" : "") + std::to_string(c.id);
        Check(WritePng(stem + ".png", c.img, true), stem);
        FILE* f = std::fopen((stem + ".hotspot").c_str(), "w");
        // The && chain stops at a null f before anything uses it. The result of fclose counts too,
        // because buffered text may reach the disk only then and a full disk would show up there.
        Check(f && std::fprintf(f, "%d %d\n", c.hotX, c.hotY) > 0 && std::fclose(f) == 0, stem + ".hotspot");
        sheet.Add(c.img);
    }
    Check(sheet.Write(sheets + "/a2-art-cursors.png", sheets + "/a2-art-cursors-200.png"), "cursor sheet");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lyrano_artwork <resources folder> <sheets folder>\n");
        return 2;
    }
    ly::InitTestApplication(argc, argv);
    // Must be set before the writers run, as the icon and cursor paths are built from it. The
    // sheets go to their own folder.
    OutRoot() = argv[1];
    const std::string sheets = argv[2];
    WritePalettes(sheets);
    WriteBars(sheets);
    WriteConsole(sheets);
    WriteIcons(sheets);
    WriteCursors(sheets);
    ly::ShutdownApplication();
    // 0 when each Check passed, 1 when at least one failed; 2 above is for missing arguments.
    return g_ok ? 0 : 1;
}
