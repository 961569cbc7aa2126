/*
 * Turns music pages into small bitmaps of symbols for training glyph classifiers, and draws sheets
 * for looking at the results. Pages come from bilevel image files or from colour files with red
 * marks, and become Bitmaps in which 1 is ink. Grace-note pictures are taken from the recogniser's
 * own stem tables, while jump-sign crops come from connected shapes filtered by size and, in one
 * variant, by their place above a staff. Crops can then be roughened at their edges. Several steps
 * look one pixel past the border and need Bitmap::At to answer 0 there.
 */
#include "tools/glyph-classifiers/crops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/gdi.h"
#include "recognition/driver/image.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_table.h"

namespace glyphtrain {

namespace {

struct StaffLine {
    int top, bottom;  // rows, inclusive
};

// The space is the mean distance between neighbouring lines, measured from top row to top row.
struct Stave {
    StaffLine lines[5];
    double space;
};

// Rows inked over at least 40 % of the page's width, joined into lines and lines into staves of
// five evenly spaced ones.
std::vector<Stave> FindStaves(const Bitmap& page) {
    std::vector<StaffLine> lines;
    for (int y = 0; y < page.height; ++y) {
        int count = 0;
        for (int x = 0; x < page.width; ++x) count += page.At(x, y);
        // Whole-number arithmetic: a page 1000 wide needs 400 inked pixels in a row. Rows that
        // pass and touch the previous one extend its line, so a thick line is counted once.
        if (count < page.width * 2 / 5) continue;
        if (!lines.empty() && lines.back().bottom == y - 1)
            lines.back().bottom = y;
        else
            lines.push_back({y, y});
    }
    std::vector<Stave> staves;
    for (size_t i = 0; i + 4 < lines.size();) {
        // The first gap sets the measure, and the other three may differ from it by a tenth or by
        // two rows, whichever is more: 2 rows for d = 12, 3 for d = 30. Gaps of three rows or less
        // are rejected.
        const double d = lines[i + 1].top - lines[i].top;
        bool even = d > 3;
        for (int k = 1; k < 4 && even; ++k)
            even = std::abs(lines[i + k + 1].top - lines[i + k].top - d) <= std::max(2.0, 0.1 * d);
        if (!even) {
            // After a miss the window slides by a single line, so a stray line above a staff costs
            // only itself. After a hit all five lines are skipped and none can belong to two
            // staves.
            ++i;
            continue;
        }
        Stave s;
        for (int k = 0; k < 5; ++k) s.lines[k] = lines[i + k];
        s.space = (lines[i + 4].top - lines[i].top) / 4.0;
        staves.push_back(s);
        i += 5;
    }
    return staves;
}

// PAGE without the staff-line pixels that have paper right above and below the line.
Bitmap WithoutLines(const Bitmap& page, const std::vector<Stave>& staves) {
    // The tests read the untouched page and only the copy is changed, so pixels already removed
    // cannot affect later decisions.
    Bitmap out = page;
    for (const Stave& s : staves)
        for (const StaffLine& l : s.lines)
            for (int x = 0; x < page.width; ++x)
                if (!page.At(x, l.top - 1) && !page.At(x, l.bottom + 1))
                    for (int y = l.top; y <= l.bottom; ++y) out.Set(x, y, 0);
    return out;
}

}  // namespace

// All four edges are inclusive: Cut(10, 5, 12, 9) gives a bitmap 3 wide and 5 high.
Bitmap Bitmap::Cut(int left, int top, int right, int bottom) const {
    Bitmap out(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) out.Set(x - left, y - top, At(x, y));
    return out;
}

std::vector<Bitmap> LoadPages(const std::string& path) {
    std::vector<Bitmap> pages;
    int code = 0;
    ly::ImageShell* list = ly::OpenImageFileBilevel(path, false, &code);
    // A file that can't be opened gives an empty list; the error code is not passed on.
    if (!list) return pages;
    for (int i = 0; i < list->count; ++i) {
        const ly::RasterImage* image = ly::GetImageAt(list, i);
        const int w = ly::GetImageWidth(image), h = ly::GetImageHeight(image);
        Bitmap page(w, h);
        for (int y = 0; y < h; ++y) {
            // Row 0 is at top and later rows lie at lower addresses, so the offset is subtracted.
            // The cast makes the product signed.
            const std::uint8_t* row = image->top - static_cast<std::ptrdiff_t>(y) * image->stride;
            // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is bit 5 of byte
            // 1.
            for (int x = 0; x < w; ++x) page.Set(x, y, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        pages.push_back(std::move(page));
    }
    // The pixels have been copied into Bitmaps by now, so the list can be released.
    ly::FreeImageList(list);
    return pages;
}

std::vector<MarkedPage> LoadMarkedPages(const std::string& path) {
    std::vector<MarkedPage> pages;
    std::ifstream in(path, std::ios::binary);
    // "P6", width, height, 255 (with "#" comments between), one white space, then red, green and
    // blue bytes row by row
    auto word = [&in]() {
        std::string w;
        while (in >> w && w[0] == '#') in.ignore(1 << 20, '\n');
        return w;
    };
    for (;;) {
        // The four words are read in this order, one declarator after the other. At the end of the
        // file they come back empty, the "P6" test fails, and the loop ends with the pages read so
        // far.
        const std::string magic = word(), w = word(), h = word(), top = word();
        if (magic != "P6" || top != "255") break;
        const int width = std::atoi(w.c_str()), height = std::atoi(h.c_str());
        if (width <= 0 || height <= 0) break;
        // Takes exactly one byte. Skipping white space in general could swallow pixel bytes that
        // happen to have the same values.
        in.get();
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
        // A page cut short is dropped, while the complete ones before it are kept.
        if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) break;
        MarkedPage page{Bitmap(width, height), Bitmap(width, height)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                // Red counts as ink as well. The brightness test alone would miss pale red: (255,
                // 127, 127) sums to 509, above the limit of 384.
                if (p[0] + p[1] + p[2] < 3 * 128 || (p[0] > 128 && p[1] < 128 && p[2] < 128))
                    page.ink.Set(x, y, 1);
                if (p[0] > 128 && p[1] < 128 && p[2] < 128) page.red.Set(x, y, 1);
            }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<GraceCandidate> RecognisedGraceCrops(const Bitmap& page, int dpi) {
    std::vector<GraceCandidate> found;
    using ImagePtr = std::unique_ptr<ly::RasterImage, ly::ImageDeleter>;
    // the page as a raster-library page (ink set), then its recognition copy (ink clear)
    const ImagePtr ink(ly::NewBilevelImage(page.height, page.width));
    if (!ink) return found;
    ly::SetImageXDpi(ink.get(), dpi);
    ly::SetImageYDpi(ink.get(), dpi);
    for (int y = 0; y < page.height; ++y) {
        // The reverse of the reading in LoadPages, with the same downward row order and bit order;
        // only ink pixels are written.
        std::uint8_t* row = ink->top - static_cast<std::ptrdiff_t>(y) * ink->stride;
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y)) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    // The copy is declared before the recogniser and so is destroyed after it, which keeps the
    // bits handed over below alive for as long as it exists.
    const ImagePtr work(ly::NewEmptyImage());
    PageImageDesc desc;
    if (!work || ly::CopyImage(work.get(), ink.get()) != ly::kImageOk || ToRecognitionPage(work.get()) != 0 ||
        !DescribeRecognitionPage(work.get(), &desc))
        return found;
    auto recognizer = std::make_unique<CPageRecognizer>();
    CPageRecognizer& r = *recognizer;
    r.SetResolution(dpi);
    r.SetImageDescription(desc);
    if (!r.RecognizeStaves(ly::GetImageBits(work.get())) || !r.GetBarlines()) return found;
    r.SetPageBits(ly::GetImageBits(work.get()));
    // staves, barlines, opening clefs, stem candidates, stems, beams and heads in the order of the
    // symbol stage sequencer (the signature and column stages left out)
    CLocContainer& c = r.Container();
    // Staves beyond kMaxStaves are left out of all the loops below.
    const int staves = std::min(r.Staves()->count, kMaxStaves);
    for (int s = 0; s < staves; ++s) {
        r.BarlinesOf(s)->BottomEnds() = 1;
        RECT clef{0, 0, 0, 0};
        // A kind of 0 adds no clef for this staff.
        if (const int kind = r.RecognizeClef(&clef, s)) c.Clefs().AddItem(s, clef, kind);
    }
    for (int s = 0; s < staves; ++s) {
        // Bars are taken from 1 upwards until PrepareBarSymbols refuses one or the record limit is
        // reached.
        for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a) c.AnalyzeCandidate(s);
        const StaveRecord& record = r.Staves()->staves[s];
        int first = 0, second = 0;
        // The head widths are estimated from the staff's height, the distance between its first
        // and fifth lines in the first column.
        CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first, &second);
        c.SetStaveParams(s, &record, first, second);
        c.SetStave(s, &record);
    }
    // Runs only once every staff has its candidates and parameters, since it works across staves.
    c.CrossStaveStemPass();
    c.TraceStemEnds();
    c.Beams().CollectBeams();
    c.RecognizeNoteHeads();
    c.PostProcessStems();
    // the grace pass's pictures, stem by stem
    for (int s = 0; s < staves; ++s) {
        CLocStemTable* table = c.GetStaveStems(s);
        if (!table) continue;
        for (int i = 0; i < table->Count(); ++i) {
            RECT area{};
            // Not every stem yields a picture; those without one are skipped. The area is kept
            // with the picture and the staff's spacing.
            const std::unique_ptr<CImage> picture = table->stems[i].GracePicture(table->Params(), &area);
            if (!picture) continue;
            GraceCandidate candidate{Bitmap(picture->GetWidth(), picture->GetHeight()),
                                     {static_cast<int>(area.left), static_cast<int>(area.top),
                                      static_cast<int>(area.right), static_cast<int>(area.bottom)},
                                     table->Params().stave->spacing};
            for (int y = 0; y < picture->GetHeight(); ++y)
                for (int x = 0; x < picture->GetWidth(); ++x)
                    candidate.picture.Set(x, y, picture->GetPixel(x, y));
            found.push_back(std::move(candidate));
        }
    }
    // Comes last because the loop above still reads the stems and their parameters; the candidates
    // hold copies of the pixels.
    c.ClearAll();
    return found;
}

// Right and bottom are exclusive here, unlike in Box and Cut.
int InkIn(const Bitmap& bitmap, const Placed& place) {
    int n = 0;
    for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x) n += bitmap.At(x, y);
    return n;
}

namespace {

struct Box {
    int left, top, right, bottom;
};

// The bounding boxes of the eight-connected shapes of PAGE.
std::vector<Box> Shapes(const Bitmap& page) {
    std::vector<Box> boxes;
    std::vector<int> seen(page.ink.size(), 0);
    std::vector<int> stack;
    for (int y0 = 0; y0 < page.height; ++y0)
        for (int x0 = 0; x0 < page.width; ++x0) {
            if (!page.At(x0, y0) || seen[y0 * page.width + x0]) continue;
            int left = x0, right = x0, top = y0, bottom = y0;
            // Fills with an explicit stack instead of recursion, so a large shape can't exhaust
            // the call stack. Pixels are stored as one number: with a width of 100, 205 is x = 5,
            // y = 2.
            stack.assign(1, y0 * page.width + x0);
            seen[stack[0]] = 1;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int x = p % page.width, y = p / page.width;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // At has to be asked first: it screens out neighbours beyond the border
                        // before they are used as an index into seen.
                        if (!page.At(nx, ny) || seen[ny * page.width + nx]) continue;
                        // Marked when pushed, not when popped, so a pixel enters the stack only
                        // once.
                        seen[ny * page.width + nx] = 1;
                        stack.push_back(ny * page.width + nx);
                    }
            }
            boxes.push_back({left, top, right, bottom});
        }
    return boxes;
}

// Despite its name, tallest is the least height allowed, in staff spaces. With space = 10 and
// tallest = 1.5, heights from 15 to 60 and widths from 10 to 60 pass.
bool Fits(const Box& b, double space, double tallest) {
    const int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    return h >= tallest * space && w >= space && h <= 6 * space && w <= 6 * space;
}

}  // namespace

std::vector<Bitmap> JumpCrops(const Bitmap& page, double space) {
    std::vector<Bitmap> crops;
    for (const Box& b : Shapes(page))
        if (Fits(b, space, 1.5)) crops.push_back(page.Cut(b.left, b.top, b.right, b.bottom));
    return crops;
}

std::vector<Bitmap> JumpCropsAboveStaves(const Bitmap& page, double tallest) {
    std::vector<Bitmap> crops;
    const std::vector<Stave> staves = FindStaves(page);
    for (const Box& b : Shapes(WithoutLines(page, staves)))
        for (const Stave& s : staves) {
            const int top = s.lines[0].top;
            // With the top line at 200 and a space of 10, the shape must end above row 197 and
            // begin below row 120.
            if (b.bottom < top - 0.3 * s.space && b.top > top - 8 * s.space && Fits(b, s.space, tallest)) {
                // The shape is found on the copy without lines but cut from the original page. The
                // break after it keeps a shape near two staves from being cropped twice.
                crops.push_back(page.Cut(b.left, b.top, b.right, b.bottom));
                break;
            }
        }
    return crops;
}

Bitmap Roughen(const Bitmap& crop, double share, std::mt19937* random) {
    Bitmap out = crop;
    std::uniform_real_distribution<double> coin(0, 1);
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x) {
            const int v = crop.At(x, y);
            // Neighbours are read from the unchanged crop, so one flip doesn't create new edges.
            // Both ink and paper pixels along an edge can flip, and a share of 0 changes nothing.
            const bool edge = crop.At(x - 1, y) != v || crop.At(x + 1, y) != v || crop.At(x, y - 1) != v ||
                              crop.At(x, y + 1) != v;
            if (edge && coin(*random) < share) out.Set(x, y, !v);
        }
    return out;
}

void WriteSheet(const std::string& path, const std::vector<Bitmap>& crops) {
    int width = 4, height = 4;
    // Two crops 10 and 20 wide give 4 + 14 + 24 = 42 columns. The four-pixel margins leave room
    // for the frame, which is drawn one pixel outside each crop.
    for (const Bitmap& c : crops) width += c.width + 4, height = std::max(height, c.height + 8);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xffffffu);
    int at = 4;
    for (const Bitmap& c : crops) {
        for (int y = -1; y <= c.height; ++y)
            for (int x = -1; x <= c.width; ++x) {
                const bool frame = x < 0 || y < 0 || x == c.width || y == c.height;
                const std::uint32_t colour = frame ? 0xc0c0ffu : (c.At(x, y) ? 0u : 0xffffffu);
                pixels[static_cast<size_t>(y + 4) * width + at + x] = colour;
            }
        at += c.width + 4;
    }
    CBitmap bitmap;
    bitmap.CreateBitmap(width, height, 1, 32, pixels.data());
    bitmap.SaveAsPng(path);
}

void WritePlaces(const std::string& path, const MarkedPage& page, const std::vector<Placed>& boxes,
                 const std::vector<int>& labels, int rows) {
    // Only the first rows of the page are drawn, at most as many as it has.
    const int width = page.ink.width, height = std::min(rows, page.ink.height);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = page.red.At(x, y)   ? 0xc00000u
                                                         : page.ink.At(x, y) ? 0u
                                                                             : 0xffffffu;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Placed& b = boxes[i];
        // blue: no grace note, red: slashed, green: plain, grey: left out
        const int label = i < labels.size() ? labels[i] : -1;
        const std::uint32_t colour = label == 0   ? 0x0000ffu
                                     : label == 1 ? 0xff0000u
                                     : label == 2 ? 0x00b000u
                                                  : 0x909090u;
        // The outline runs just outside the box, whose right and bottom are exclusive, and is
        // clipped to the picture. Where outlines cross, the later box wins.
        for (int y = b.top - 1; y <= b.bottom; ++y)
            for (int x = b.left - 1; x <= b.right; ++x)
                if ((y == b.top - 1 || y == b.bottom || x == b.left - 1 || x == b.right) && y >= 0 &&
                    y < height && x >= 0 && x < width)
                    pixels[static_cast<size_t>(y) * width + x] = colour;
    }
    CBitmap bitmap;
    bitmap.CreateBitmap(width, height, 1, 32, pixels.data());
    bitmap.SaveAsPng(path);
}

}  // namespace glyphtrain
