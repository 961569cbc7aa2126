// The cursors: the program's own (resources/cursors) and one per tool id of the set "enfcur".
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/artwork/artwork.h"
#include "tools/artwork/music.h"

namespace art {

namespace {

constexpr int kSize = 32;

// The bitmap base of each palette tool's picture.
std::map<unsigned, unsigned> ToolBases() {
    // The runs and the single pairs share no id and together give each id from 16400 to 16567 one
    // base. Cursors looks the bases up with at(), which throws if PaletteTools has no tool for one
    // of them.
    std::map<unsigned, unsigned> m;
    auto run = [&](unsigned id0, unsigned id1, unsigned base, unsigned step) {
        for (unsigned id = id0; id <= id1; ++id) m[id] = base + step * (id - id0);
    };
    run(16400, 16408, 41000, 4);
    run(16416, 16420, 41072, 4);
    run(16422, 16430, 41193, 4);
    run(16443, 16446, 41137, 4);
    run(16474, 16481, 41277, 4);
    // A step of 8 leaves room for a second run in between: this one takes 41313, 41321 and so on
    // to 41369, the next one 41317, 41325 and so on to 41365.
    run(16482, 16489, 41313, 8);
    run(16490, 16496, 41317, 8);
    run(16498, 16502, 41161, 4);
    run(16518, 16525, 41453, 4);
    // The bases four higher than these, 41581 to 41653, are the letter pictures that Cursors uses
    // for the rehearsal marks.
    run(16536, 16545, 41577, 8);
    run(16564, 16567, 41728, 4);
    const unsigned single[][2] = {
        {16409, 41036}, {16410, 41044}, {16411, 41048}, {16412, 41040}, {16413, 41052}, {16414, 41064},
        {16415, 41068}, {16421, 41092}, {16431, 41189}, {16432, 41056}, {16433, 41060}, {16434, 41109},
        {16435, 41113}, {16436, 41097}, {16437, 41117}, {16438, 41121}, {16439, 41105}, {16440, 41125},
        {16441, 41129}, {16442, 41133}, {16447, 41229}, {16448, 41233}, {16449, 41273}, {16450, 41237},
        {16451, 41269}, {16452, 41245}, {16453, 41249}, {16454, 41253}, {16455, 41257}, {16456, 41441},
        {16457, 41449}, {16458, 41385}, {16459, 41373}, {16460, 41377}, {16461, 41381}, {16462, 41405},
        {16463, 41409}, {16464, 41417}, {16465, 41401}, {16466, 41429}, {16467, 41425}, {16468, 41389},
        {16469, 41393}, {16470, 41413}, {16471, 41433}, {16472, 41437}, {16473, 41397}, {16497, 41309},
        {16503, 41185}, {16504, 41561}, {16505, 41565}, {16506, 41501}, {16507, 41505}, {16508, 41513},
        {16509, 41517}, {16510, 41521}, {16511, 41525}, {16512, 41533}, {16513, 41537}, {16514, 41541},
        {16515, 41545}, {16516, 41553}, {16517, 41557}, {16526, 41485}, {16527, 41489}, {16528, 41497},
        {16529, 41569}, {16530, 41573}, {16531, 41669}, {16532, 41685}, {16533, 41677}, {16534, 41657},
        {16535, 41689}, {16546, 41261}, {16547, 41265}, {16548, 41101}, {16549, 41661}, {16550, 41665},
        {16551, 41681}, {16552, 41493}, {16553, 41241}, {16554, 41509}, {16555, 41549}, {16556, 41153},
        {16557, 41157}, {16558, 41529}, {16559, 41421}, {16560, 41445}, {16561, 41181}, {16562, 41693},
        {16563, 41724}};
    for (const auto& p : single) m[p[0]] = p[1];
    return m;
}

struct Layer {
    Rendered r;
    int x;
    int y;
};

// A cursor from layers: each drawn with a white halo of one pixel, later layers on top.
Image Compose(const std::vector<Layer>& layers) {
    Image img;
    img.w = kSize;
    img.h = kSize;
    // Starts fully transparent. Pixels are 0xAARRGGBB, with colours not premultiplied by alpha.
    img.rgba.assign(kSize * kSize, 0);
    for (const Layer& l : layers) {
        // Coverage at a cursor pixel, 0 outside the layer. The halo loop asks for neighbours
        // beyond the layer's edges, so the range check must come before the index.
        auto cov = [&](int x, int y) -> int {
            int lx = x - l.x, ly = y - l.y;
            if (lx < 0 || ly < 0 || lx >= l.r.w || ly >= l.r.h) return 0;
            return l.r.cover[static_cast<std::size_t>(ly) * l.r.w + lx];
        };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The largest coverage among the pixel and its eight neighbours widens the shape
                // by one pixel. The pixel itself counts, so halo is never below a, and halo 0
                // means no ink either.
                int halo = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) halo = std::max(halo, cov(x + dx, y + dy));
                if (halo == 0) continue;
                std::uint32_t& d = img.rgba[static_cast<std::size_t>(y) * kSize + x];
                int a = cov(x, y);
                // white halo, then the picture's ink over it
                double ha = halo / 255.0, da = (d >> 24) / 255.0;
                // White laid over what earlier layers left. As halo is not 0 here, oa is above 0
                // and mixw can divide by it. On opaque black, ha 0.2 gives oa 1 and a channel of
                // 51.
                double oa = ha + da * (1 - ha);
                auto mixw = [&](int sh) {
                    return static_cast<std::uint32_t>(
                        std::lround((255 * ha + ((d >> sh) & 0xFF) * da * (1 - ha)) / oa));
                };
                d = (static_cast<std::uint32_t>(std::lround(oa * 255)) << 24) | (mixw(16) << 16) |
                    (mixw(8) << 8) | mixw(0);
                if (a == 0) continue;
                double pa = a / 255.0;
                COLORREF c = l.r.onFace[static_cast<std::size_t>(y - l.y) * l.r.w + (x - l.x)];
                // Takes the ink back out of its blend with the face, v = ink * pa + f * (1 - pa).
                // With pa 0.5, f 200 and v 100 the ink is 0. A small pa magnifies rounding errors,
                // hence the clamp.
                auto un = [&](int v, int f) {
                    return std::clamp(static_cast<int>(std::lround((v - f * (1 - pa)) / pa)), 0, 255);
                };
                int rr = un(GetRValue(c), GetRValue(kFace)), gg = un(GetGValue(c), GetGValue(kFace)),
                    bb = un(GetBValue(c), GetBValue(kFace));
                auto mix = [&](int src, int sh) {
                    return static_cast<std::uint32_t>(std::lround(src * pa + ((d >> sh) & 0xFF) * (1 - pa)));
                };
                // Alpha stays as the halo left it, since that already is no less than the ink's
                // coverage; only the colours change.
                d = (d & 0xFF000000u) | (mix(rr, 16) << 16) | (mix(gg, 8) << 8) | mix(bb, 0);
            }
    }
    return img;
}

// Wraps a drawing that ignores draw's second argument. Centring is off, so the coordinates stay
// fixed and hotspots can be stated in them; a caller may turn it on afterwards.
Picture Shape(std::function<void(Canvas&)> f, double margin = 0) {
    Picture p;
    p.draw = [f](Canvas& c, double) { f(c); };
    p.s = 1;
    p.centreX = false;
    p.centreY = false;
    p.margin = margin;
    return p;
}

// A cross-hair centred at (6, 6).
Rendered CrossHair() {
    // Both bars cover pixels 1 to 11 and cross at 6. Pixel 0 stays free for the halo, which
    // Compose would otherwise cut off at the cursor's edge.
    return Render(Shape([](Canvas& c) {
                      c.Rect(6, 1, 1, 11, kBlack);
                      c.Rect(1, 6, 11, 1, kBlack);
                  }),
                  13, 13);
}

// The standard pointer with its tip at (1, 1).
Rendered Pointer() {
    return Render(Shape([](Canvas& c) {
                      c.Polygon({{1, 1}, {1, 17}, {5, 13}, {8, 19}, {10, 18}, {7, 12}, {12, 12}}, kBlack);
                  }),
                  14, 21);
}

// Marks a deleting tool. toolCursor puts it at (13, 1), so its box covers columns 13 to 21, just
// right of the cross-hair's box.
Rendered RedCross() {
    return Render(Shape([](Canvas& c) {
                      c.Line({1, 1}, {7, 7}, 1.8, RGB(204, 0, 0));
                      c.Line({1, 7}, {7, 1}, 1.8, RGB(204, 0, 0));
                  }),
                  9, 9);
}

// The tool's picture in the lower right of the cursor.
Layer ToolLayer(const Tool& t) {
    // The box follows the tool's shape and touches the lower right corner: 20 x 20 starts at (12,
    // 12), 16 x 26 at (16, 6), 28 x 13 at (4, 19). Height is tested first, so a tool over 30 both
    // ways gets the tall box.
    int w = 20, h = 20;
    if (t.h > 30) {
        w = 16;
        h = 26;
    } else if (t.w > 30) {
        w = 28;
        h = 13;
    }
    return {Render(t.pic, w, h), kSize - w, kSize - h};
}

}  // namespace

// Lists the tool cursors first, then the program's own. A tool id reaches its picture in two
// steps, id to base through ToolBases and base to Tool through byBase.
std::vector<CursorArt> Cursors() {
    std::vector<CursorArt> out;
    std::map<unsigned, const Tool*> byBase;
    // byBase holds pointers into this vector, so it must stay unchanged while the map is in use. A
    // base that occurs twice keeps the later tool.
    static const std::vector<Tool> palette = PaletteTools();
    for (const Tool& t : palette) byBase[t.base] = &t;
    const std::map<unsigned, unsigned> bases = ToolBases();
    const Rendered cross = CrossHair(), red = RedCross();
    // The red cross comes last and so lies on top. The hotspot (6, 6) is the cross-hair's centre,
    // whatever the tool.
    auto toolCursor = [&](unsigned id, const Tool& t, bool deleting) {
        std::vector<Layer> layers = {{cross, 0, 0}, ToolLayer(t)};
        if (deleting) layers.push_back({red, 13, 1});
        out.push_back({id, true, Compose(layers), 6, 6});
    };
    for (const auto& [id, base] : bases) {
        const Tool& t = *byBase.at(base);
        toolCursor(id, t, false);
        toolCursor(id + 512, t, true);
    }
    // notes with the stem down, and notes with a beam tool (stem up or down)
    for (unsigned id = 16402; id <= 16408; ++id) {
        // The id gives the type as Note counts it: 16402 is 2, an open head, and 16408 is 8, a
        // black head with five flags.
        const int type = static_cast<int>(id - 16400);
        Tool t{0, 23, 23, Shape([type](Canvas& c) { Note(c, 4.5, 8, 3, type, true); }), "stem down"};
        t.pic.centreX = t.pic.centreY = true;
        t.pic.margin = 1;
        toolCursor(id + 2048, t, false);
    }
    // Id offset and base of the beam tool shown. Ids from 16404 are the types that have flags in
    // Note. Adding 2048 for the stem down changes the id but not the picture: 16404 gives 17172
    // and 19220, both with 41044.
    const std::pair<unsigned, unsigned> beams[] = {{768, 41044}, {832, 41048}, {896, 41040}};
    for (unsigned id = 16404; id <= 16408; ++id)
        for (const auto& [offset, base] : beams) {
            toolCursor(id + offset, *byBase.at(base), false);
            toolCursor(id + 2048 + offset, *byBase.at(base), false);
        }
    // rehearsal marks as letters
    for (unsigned k = 0; k < 10; ++k) {
        // For k = 0 the picture is 41581 and the ids are 20011, 20001 with the red cross, and
        // 16818.
        const Tool& letter = *byBase.at(41581 + 8 * k);
        toolCursor(16536 + k + 3475, letter, false);
        toolCursor(17048 + k + 2953, letter, true);
        toolCursor(16792 + k + 26, letter, false);
    }
    // the program's own cursors
    const Rendered pointer = Pointer();
    // The pointer is the last layer, so it covers the picture where they meet, and the hotspot is
    // its tip.
    auto withPointer = [&](unsigned id, Picture pic, int w, int h) {
        out.push_back(
            {id, false, Compose({{Render(pic, w, h), kSize - w, kSize - h}, {pointer, 0, 0}}), 1, 1});
    };
    // The picture is placed at (1, 1), so a point of the drawing lies one further in the cursor:
    // arrows that meet at (15, 15) have the hotspot (16, 16).
    auto own = [&](unsigned id, Picture pic, int hx, int hy) {
        out.push_back({id, false, Compose({{Render(pic, 30, 30), 1, 1}}), hx, hy});
    };
    withPointer(165, Shape([](Canvas& c) {
                    c.Rect(0, 2, 11, 14, RGB(150, 100, 40));
                    c.Rect(3, 0, 5, 3, RGB(64, 64, 64));
                    c.Rect(2, 4, 7, 9, kWhite);
                    for (int i = 0; i < 3; ++i) c.Rect(3, 6 + 2 * i, 5, 1, RGB(120, 120, 120));
                }),
                13, 17);
    own(212, Shape([](Canvas& c) {
            c.Arrow({15, 15}, {27, 15}, 2, 5, kBlack);
            c.Arrow({15, 15}, {3, 15}, 2, 5, kBlack);
            c.Arrow({15, 15}, {15, 27}, 2, 5, kBlack);
            c.Arrow({15, 15}, {15, 3}, 2, 5, kBlack);
        }),
        16, 16);
    own(221, Shape([](Canvas& c) {
            c.Arrow({15, 15}, {15, 2}, 2, 6, kBlack);
            c.Arrow({15, 15}, {15, 28}, 2, 6, kBlack);
            c.Rect(11, 14, 9, 2, kBlack);
        }),
        16, 16);
    for (int closed = 0; closed < 2; ++closed) {
        own(342 + closed, Shape([closed](Canvas& c) {
                const COLORREF skin = RGB(255, 235, 200), edge = kBlack;
                const double top = closed ? 10 : 3;
                for (int i = 0; i < 4; ++i) {
                    double x = 7 + i * 4;
                    double t = top + (i == 0 || i == 3 ? 2 : 0);
                    // A dark bar 4 wide with a skin bar 2 wide inside leaves an edge of 1 on each
                    // side. Both run below y = 15, where the palm drawn afterwards covers their
                    // ends.
                    c.Rect(x - 0.5, t, 4, 16 - t + 2, edge);
                    c.Rect(x + 0.5, t + 1, 2, 16 - t + 2, skin);
                }
                c.Polygon({{6, 15}, {23, 15}, {22, 24}, {18, 28}, {10, 28}, {6, 22}}, edge);
                c.Polygon({{7, 16}, {22, 16}, {21, 23.5}, {17.5, 27}, {10.5, 27}, {7, 21.5}}, skin);
                if (!closed) {
                    c.Line({22, 21}, {27, 14}, 4, edge);
                    c.Line({22, 21}, {27, 14}, 2, skin);
                }
            }),
            15, 15);
    }
    withPointer(19353, Shape([](Canvas& c) {
                    // Dashes of two pixels with gaps of one: i takes 0, 3, 6, 9 and 12, so the
                    // last dash ends at 13.
                    for (int i = 0; i < 14; i += 3) {
                        c.Rect(i, 0, 2, 1, RGB(30, 80, 190));
                        c.Rect(i, 13, 2, 1, RGB(30, 80, 190));
                        c.Rect(0, i, 1, 2, RGB(30, 80, 190));
                        c.Rect(15, i, 1, 2, RGB(30, 80, 190));
                    }
                }),
                17, 15);
    own(20602, Shape([](Canvas& c) {
            c.Polygon({{1, 13}, {13, 1}, {23, 11}, {11, 23}}, kBlack);
            c.Polygon({{2.5, 13}, {13, 2.5}, {21.5, 11}, {11, 21.5}}, RGB(240, 140, 160));
            c.Polygon({{2.5, 13}, {7, 8.5}, {15.5, 17}, {11, 21.5}}, RGB(90, 120, 200));
        }),
        3, 14);
    own(20603, Shape([](Canvas& c) {
            c.Ellipse(11, 11, 9, 9, RGB(215, 235, 250));
            c.Ring(11, 11, 9, 9, 2, kBlack);
            c.Line({17.5, 17.5}, {27, 27}, 3.5, kBlack);
            c.Rect(7, 10, 9, 2, kBlack);
            c.Rect(10.5, 6.5, 2, 9, kBlack);
        }),
        12, 12);
    withPointer(
        20607, Shape([](Canvas& c) {
            c.Crescent({0, 7}, {4, 0}, {12, 0}, {4, 14}, {12, 14}, {16, 7}, kBlack);
            c.Crescent({1.5, 7}, {4.5, 1.5}, {11.5, 1.5}, {4.5, 12.5}, {11.5, 12.5}, {14.5, 7}, kWhite);
            c.Ellipse(8, 7, 3, 3, RGB(30, 80, 190));
        }),
        17, 15);
    return out;
}

}  // namespace art
