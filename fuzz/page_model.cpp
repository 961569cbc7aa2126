// Scanned pages as recognition reads them: any pixels become a page whose run lists, lookups and
// profiles must equal its pixels (under both polarities), and whose strokes, blobs, moments,
// connected components and text lines are taken without a fault or a hang.
#include <cmath>
#include <memory>
#include <vector>

#include "fuzz/drawn_page.h"
#include "fuzz/fuzz_target.h"
#include "recognition/driver/component_list.h"
#include "recognition/driver/connected_components.h"
#include "recognition/driver/image.h"
#include "recognition/driver/shape_moments.h"
#include "tests/recognition/run_list_check.h"

namespace {

using lyfuzz::PageDeleter;

// With rows set, line is a y and p walks x; otherwise line is an x and p walks y. The right and
// bottom edges are exclusive, as in the profile loops below.
int Count(const ly::RasterImage* ink, const Rect16& r, bool rows, int line) {
    int n = 0;
    for (int p = rows ? r.left : r.top; p < (rows ? r.right : r.bottom); ++p)
        n += rows ? lytest::InkAt(ink, p, line) : lytest::InkAt(ink, line, p);
    return n;
}

void CheckProfiles(const CRleImage& rle, const ly::RasterImage* ink, const Rect16& r) {
    // 512 entries cover the widest page, and entry 0 belongs to the rectangle's own top or left
    // edge, not the page's. No count equals -1, so a row entry left unwritten fails.
    std::vector<std::int16_t> values(512, -1);
    int lo = 0, hi = 0, mean = 0;
    rle.RowRunProfile(r, &lo, &hi, &mean, values.data());
    for (int y = r.top; y < r.bottom; ++y)
        lyfuzz::Check(values[y - r.top] == Count(ink, r, true, y), "a row profile counts the row's ink");
    rle.ColumnRunProfile(r, &lo, &hi, &mean, values.data());
    for (int x = r.left; x < r.right; ++x)
        lyfuzz::Check(values[x - r.left] == Count(ink, r, false, x),
                      "a column profile counts the column's ink");
}

// Width and height themselves are accepted, so an end point may stand on the exclusive edge, one
// past the last pixel.
bool OnPage(const Point16& p, const PageImageDesc& d) {
    return p.x >= 0 && p.y >= 0 && p.x <= d.width && p.y <= d.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const int width = 1 + (data[0] | (data[1] & 1) << 8);  // 1 .. 512
    const int height = 1 + data[2] % 160;
    // Bytes 0 to 7 hold the size, the rectangle and the gap; the ink starts after them and may be
    // empty.
    const std::uint8_t* bits = data + 8;
    const std::size_t count = size - 8;
    std::unique_ptr<ly::RasterImage, PageDeleter> ink(ly::NewBilevelImage(height, width));
    if (!ink) return 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ly::GetImageRow(ink.get(), y);
        // Rows start 67 bytes apart in the input and wrap: with 100 bytes of ink, row 2 starts at
        // byte 34. The last byte of a row may set bits past the width, which must not be read as
        // ink.
        for (int b = 0; b < (width + 7) / 8; ++b) row[b] = count ? bits[(y * 67 + b) % count] : 0;
    }

    lytest::RunPage page(ink.get());
    lyfuzz::Check(page.built(), "a page that fits is built");
    lyfuzz::Check(lytest::CompareRunImage(page.rle(), ink.get()).empty(), "the run lists equal the pixels");

    // the raster library's own page read with polarity 0 gives the same lists
    PageImageDesc direct = page.desc();
    direct.polarity = 0;
    const std::int16_t sixth = 50, unit = 4;
    CRleImage other(&direct, &sixth, &unit);
    lyfuzz::Check(BuildRunImages(&other, direct, ly::GetImageBits(ink.get())), "polarity 0 builds");
    lyfuzz::Check(lytest::CompareRunImage(other, ink.get(), 5).empty(), "polarity 0 reads set bits as ink");

    // l stays below width and t below height, so no modulus is zero and the rectangle holds at
    // least one pixel. With width 100 and l = 99, r is 99 + 1 + data[5] % 1 = 100, the exclusive
    // edge.
    const int l = data[3] % width, t = data[4] % height;
    const int r = l + 1 + data[5] % (width - l), b = t + 1 + data[6] % (height - t);
    const Rect16 rect{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t),
                      static_cast<std::int16_t>(r), static_cast<std::int16_t>(b)};
    CheckProfiles(page.rle(), ink.get(), rect);

    Point16 start, end;
    const int gap = data[7] % 12;
    page.rle().FitLineRuns(rect, gap, &start, &end);
    lyfuzz::Check(OnPage(start, direct) && OnPage(end, direct) && start.x <= end.x,
                  "a traced line lies on the page");
    page.rle().FitColumnRuns(rect, gap, &start, &end);
    lyfuzz::Check(OnPage(start, direct) && OnPage(end, direct) && start.y <= end.y,
                  "a traced stroke lies on the page");
    // Each call starts from the rectangle the one before left, so one check covers the chain; rect
    // itself stays unchanged for the moments.
    Rect16 grown = rect;
    page.rle().GrowSideways(&grown);
    page.rle().GrowDownward(&grown, gap);
    page.rle().TraceBlob(&grown, 40);
    lyfuzz::Check(grown.left >= 0 && grown.top >= 0 && grown.right <= width && grown.bottom <= height,
                  "a grown rectangle stays on the page");

    CShapeMoments moments(&page.rle());
    moments.Compute(rect.left, rect.top, rect.right, rect.bottom);
    // One sum is enough: a NaN or an infinity in one root keeps the sum from being finite.
    lyfuzz::Check(std::isfinite(moments.Hu2Root() + moments.Hu3Root() + moments.Hu4Root() +
                                moments.Hu5Root() + moments.Hu6Root()),
                  "moments are finite");

    CImage image(ink.get());
    int inkPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) inkPixels += lytest::InkAt(ink.get(), x, y);
    int area = 0;
    for (const CComponentRecord& c : LabelConnectedComponents(image)) area += c.area;
    lyfuzz::Check(area == inkPixels, "the components hold every ink pixel once");

    CComponentList list;
    // The list gets a CImage of its own on the heap, and nothing here deletes it. GetFirst is
    // called before Lines() is read, its result unused.
    list.SetImage(new CImage(ink.get()));
    list.GetFirst();
    for (const CComponentLine& line : list.Lines())
        for (std::size_t i = 1; i < line.components.size(); ++i)
            lyfuzz::Check(line.components[i].left >= line.components[i - 1].left,
                          "a line reads left to right");
    return 0;
}
