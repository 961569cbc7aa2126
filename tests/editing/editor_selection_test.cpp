// The selection as a whole through the score editor: bands that select bars or catch nothing,
// Select All, Copy, Cut and Delete with the score clipboard and an open text entry, the picture
// of a copied area on the system clipboard, and the end of a right-button drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/app_utils.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/globalmem.h"
#include "platform/input.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_selection_test {

using editortest::PaletteScope;

constexpr std::int32_t kMiddleLine = 0x88004;
constexpr std::int32_t kSecondLine = 0x88002;
constexpr std::int32_t kDeleteSelection = 44043;

// The view records the zooms around a point it is asked for.
class ZoomingView : public editortest::RecordingView {
public:
    struct Zoom {
        int x, y;
        double factor;
    };
    void ZoomAroundPoint(int x, int y, double factor) override { zooms.push_back({x, y, factor}); }
    std::vector<Zoom> zooms;
};

struct ZoomingHost : editortest::RecordingHost {
    CScrollZoomView* GetScrollView() override { return &zooming; }
    ZoomingView zooming;
};

// PARTS parts of STAVES treble staves and BARS 4/4 bars, one line each, laid out at 100 % and
// drawn, with an editor that records into an undo list and a score clipboard.
struct Sheet : layouttest::LaidOut {
    Sheet(int staves, int bars, int parts = 1) : LaidOut(staves, bars), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        for (int p = 1; p < parts; ++p) {
            auto* extra = new CPart(++doc.counter);
            score.AddPart(extra);
            extra->InitEmpty(&score);
            for (int s = 0; s < staves; ++s) extra->GetGrid()->AddStaff(0, CStaff::kNormal, s);
            for (int b = 0; b < bars; ++b)
                extra->GetGrid()->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
            extra->GetPageTemplates() = part->GetPageTemplates();
        }
        Relayout();
    }
    void Relayout() {
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        CDC dc;
        if (ly::CreateMemoryDC(dc, 900, 1100)) editor.Draw(&dc, CRect(0, 0, 900, 1100));
    }
    CMeasure* M(int staff, int bar, int partIndex = 0) const {
        return score.GetPart(partIndex)->GetGrid()->GetSystem(bar)->GetMeasure(staff);
    }
    LineStaff* Row(int staff) const { return Page(0)->GetLines()[0]->GetRows()[std::size_t(staff)].get(); }
    std::int32_t BarLeft(int bar) const {
        std::int32_t x = 0;
        for (int b = 0; b < bar; ++b) x += M(0, b)->GetBarWidth();
        return x;
    }
    // The point at X (from the row's left edge) on staff step STEP of staff STAFF's row.
    ScaledSize At(int staff, std::int32_t x, std::int32_t step = kMiddleLine) {
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(Row(staff));
        ScaledSize point;
        point.pageX = Row(staff)->GetLeftX() + x;
        point.x = point.pageX / 100;
        point.y = context.StepCodeToY(step);
        return point;
    }
    // A quarter chord at the start of MEASURE.
    void AddChord(CMeasure* measure) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(0x400);
        slice->AttachToMeasure(measure);
        auto* chord = new CStemChunk(++doc.counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++doc.counter, kSecondLine);
    }
    static int Slices(const CMeasure* measure) {
        int n = 0;
        for (CMeasureChunk* chunk : measure->GetChunks())
            n += dynamic_cast<CVerticalEventChunk*>(chunk) != nullptr;
        return n;
    }
    // A band of the right button from FROM to TO (a move takes the band as the one before left
    // it: the last two come at TO).
    void RightBand(const ScaledSize& from, const ScaledSize& to) {
        editor.OnRButtonDown(from, 0);
        for (int i = 0; i < 2; ++i) editor.OnMouseMove(to, MK_RBUTTON);
        editor.OnRButtonUp(to);
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    CScoreClipboard clipboard;
    ly::ScopedService<ly::ScoreClipboardService> clipboardService{&clipboard};
    layouttest::Undoable undoable;
    ZoomingHost host;
    CScoreEditor editor{&score, &undoable.transaction, &host};
};

// ---- the system clipboard

void EmptySystemClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The CF_DIB on the clipboard, empty when there is none.
std::vector<std::uint8_t> ClipboardDib() {
    std::vector<std::uint8_t> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(data));
        if (p) bytes.assign(p, p + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

// ---- bands

// A right band from the lower half of the first staff, just left of the end of bar 0, to the
// upper half of the second staff just inside bar 2 (or back) touches bars 0 and 2 at a corner
// only; the release selects every measure of the 2 x 3 block whole, ends the drag and closes
// the step the drag had open.
TEST(EditorSelection, ARightBandOverTwoStavesAndThreeBarsSelectsTheWholeBlock) {
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        Sheet sheet(2, 3);
        ASSERT_EQ(sheet.Lines(0).size(), 1u);
        PaletteScope palettes(MODE_SELECT);
        const ScaledSize corner0 = sheet.At(0, sheet.BarLeft(1) - 300);
        const ScaledSize corner2 = sheet.At(1, sheet.BarLeft(2) + 300);
        sheet.undoable.transaction.Begin(1);
        if (backwards)
            sheet.RightBand(corner2, corner0);
        else
            sheet.RightBand(corner0, corner2);
        CScoreSelection* selection = sheet.editor.GetSelection();
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->GetMeasures().size(), 6u);
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < 3; ++b) EXPECT_TRUE(sheet.M(s, b)->IsWholeSelected()) << s << " " << b;
        EXPECT_EQ(sheet.editor.GetDragKind(), 0);
        EXPECT_EQ(sheet.editor.GetBand(), nullptr);
        EXPECT_FALSE(sheet.undoable.transaction.IsOpen());
        EXPECT_EQ(sheet.undoable.undo.GetGroupCount(), 0u);
    }
}

// A left band round a chord selects it, marked; between the lines of an empty bar it catches no
// symbol and leaves no selection at all.
TEST(EditorSelection, ABandThatCatchesNothingLeavesNoSelection) {
    for (const bool overChord : {true, false}) {
        SCOPED_TRACE(overChord);
        Sheet sheet(1, 3);
        sheet.AddChord(sheet.M(0, 0));
        sheet.Relayout();
        PaletteScope palettes(MODE_SELECT);
        std::int32_t left = sheet.BarLeft(1) + sheet.M(0, 1)->GetBarWidth() / 2 - 400;
        std::int32_t right = left + 800;
        CChunk* chord = nullptr;
        if (overChord) {
            for (std::int32_t i : sheet.Row(0)->GetMainHits())
                if (HitRect* hit = sheet.Row(0)->GetHitPool()->Get(i);
                    hit && dynamic_cast<CStemChunk*>(hit->chunk)) {
                    chord = hit->chunk;
                    left = hit->left - 200;
                    right = hit->right + 200;
                }
            ASSERT_NE(chord, nullptr);
        }
        sheet.editor.OnLButtonDown(sheet.At(0, left, 0x87FFE), 0);
        for (int i = 0; i < 2; ++i) sheet.editor.OnMouseMove(sheet.At(0, right, 0x8800A), MK_LBUTTON);
        sheet.editor.OnLButtonUp();
        EXPECT_EQ(sheet.editor.GetDragKind(), 0);
        if (!overChord) {
            EXPECT_EQ(sheet.editor.GetSelection(), nullptr);
            continue;
        }
        ASSERT_NE(sheet.editor.GetSelection(), nullptr);
        const std::vector<CScoreObject*>& objects = sheet.editor.GetSelection()->GetObjects();
        EXPECT_NE(std::find(objects.begin(), objects.end(), chord), objects.end());
        EXPECT_TRUE(chord->IsSelected());
    }
}

// A spanning band released with nothing to span over: the band's selection, which became the
// selection, is let go once, and nothing is left selected or dragged.
TEST(EditorSelection, TheReleaseOfASpanningBandLetsGoOfItsSelection) {
    Sheet sheet(1, 3);
    sheet.AddChord(sheet.M(0, 1));
    sheet.Relayout();
    PaletteScope palettes(MODE_INSERT);
    PaletteScope::Check(16436);  // legato
    const std::int32_t middle = sheet.BarLeft(1) + sheet.M(0, 1)->GetBarWidth() / 2;
    sheet.editor.OnLButtonDown(sheet.At(0, middle), 0);
    ASSERT_EQ(sheet.editor.GetDragKind(), CScoreEditor::kDragSpan);
    sheet.editor.OnMouseMove(sheet.At(0, middle + 400, 0x88008), MK_LBUTTON);
    sheet.editor.OnLButtonUp();
    EXPECT_EQ(sheet.editor.GetSelection(), nullptr);
    EXPECT_EQ(sheet.editor.GetBand(), nullptr);
    EXPECT_EQ(sheet.editor.GetDragKind(), 0);
}

// ---- Select All

// Select All with no limits marks every measure of every staff; with limits only those bars
// and that staff. Either way the selection keeps the band rectangle of the one before.
TEST(EditorSelection, SelectAllMarksTheMeasuresAndKeepsTheBandRectangle) {
    struct Row {
        int first, last, staff;
        std::vector<std::pair<int, int>> selected;  // (staff, bar)
    };
    const Row rows[] = {
        {-1, -1, -1, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
        {1, -1, 0, {{0, 1}, {0, 2}}},
        {0, 1, 1, {{1, 0}, {1, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first << " " << row.last << " " << row.staff);
        Sheet sheet(2, 3);
        PaletteScope palettes(MODE_SELECT);
        sheet.RightBand(sheet.At(0, 300, 0x88002), sheet.At(0, 900, 0x88006));
        ASSERT_NE(sheet.editor.GetSelection(), nullptr);
        const CRect band = sheet.editor.GetSelection()->GetCachedRect();
        EXPECT_NE(band.Width(), 0);
        EXPECT_NE(band.Height(), 0);
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < 3; ++b) sheet.M(s, b)->ClearWholeSelected();

        sheet.editor.SelectAll(row.first, row.last, row.staff);
        CScoreSelection* selection = sheet.editor.GetSelection();
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->GetCachedRect(), band);
        EXPECT_EQ(selection->GetMeasures().size(), row.selected.size());
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < 3; ++b) {
                const bool expected = std::find(row.selected.begin(), row.selected.end(),
                                                std::make_pair(s, b)) != row.selected.end();
                EXPECT_EQ(sheet.M(s, b)->IsWholeSelected(), expected) << s << " " << b;
            }
    }
}

// Select Bars (for Transpose) takes the objects of the bars and staff, not their measures, and
// marks nothing.
TEST(EditorSelection, SelectBarsTakesTheObjectsOfTheBarsUnmarked) {
    Sheet sheet(2, 3);
    sheet.AddChord(sheet.M(1, 1));
    sheet.AddChord(sheet.M(0, 1));
    sheet.Relayout();
    CScoreSelection* selection = sheet.editor.SelectBars(1, 2, 1);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection, sheet.editor.GetSelection());
    EXPECT_TRUE(selection->GetMeasures().empty());
    const std::vector<CScoreObject*>& objects = selection->GetObjects();
    auto taken = [&](CScoreObject* object) {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    ASSERT_FALSE(sheet.M(1, 1)->GetChunks().empty());
    for (CMeasureChunk* chunk : sheet.M(1, 1)->GetChunks()) EXPECT_TRUE(taken(chunk));
    for (CMeasureChunk* chunk : sheet.M(0, 1)->GetChunks()) EXPECT_FALSE(taken(chunk));
    for (CScoreObject* object : objects) EXPECT_FALSE(object->IsSelected());
    EXPECT_FALSE(sheet.M(1, 1)->IsWholeSelected());
}

// ---- the picture of the copied area

// The picture of an area is a 24-bit DIB of its size with rows of width x 3 rounded up to four
// bytes, whichever corner comes first; an area without width or height puts nothing.
TEST(EditorSelection, CopyPicturePutsA24BitDibOfTheArea) {
    struct Row {
        CRect area;
        int width, height;
        std::size_t rowBytes;  // 0: no picture
    };
    const Row rows[] = {
        {CRect(10, 20, 111, 70), 101, 50, 304}, {CRect(111, 70, 10, 20), 101, 50, 304},
        {CRect(0, 0, 4, 3), 4, 3, 12},          {CRect(5, 5, 6, 9), 1, 4, 4},
        {CRect(10, 20, 10, 70), 0, 0, 0},       {CRect(10, 20, 111, 20), 0, 0, 0},
    };
    Sheet sheet(1, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.area.left << " " << row.area.top << " " << row.area.right
                                        << " " << row.area.bottom);
        EmptySystemClipboard();
        sheet.editor.CopyPicture(row.area);
        EXPECT_FALSE(sheet.editor.IsDrawingPicture());
        const std::vector<std::uint8_t> dib = ClipboardDib();
        if (row.rowBytes == 0) {
            EXPECT_TRUE(dib.empty());
            continue;
        }
        ASSERT_EQ(dib.size(), 40 + row.rowBytes * std::size_t(row.height));
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof header);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, row.width);
        EXPECT_EQ(header.biHeight, row.height);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(header.biCompression, BI_RGB);
        EXPECT_EQ(header.biSizeImage, row.rowBytes * std::size_t(row.height));
    }
}

// ---- Copy, Cut and Delete

// Marks in one part go to the score clipboard, marks in two parts nowhere (Copy still puts the
// picture of the selected area on the clipboard, Cut then deletes nothing); Delete removes the
// marked music of every part. Every deletion is one "Delete selection" step that undo takes
// back to the file's bytes, and leaves no selection.
TEST(EditorSelection, CopyCutAndDeleteWithMarksInOneOrTwoParts) {
    enum Command { kCopy, kCut, kDelete };
    struct Row {
        const char* name;
        Command command;
        int markedParts;
        bool copied;
        bool deleted;
    };
    const Row rows[] = {
        {"copy from one part", kCopy, 1, true, false},    {"copy from two parts", kCopy, 2, false, false},
        {"cut from one part", kCut, 1, true, true},       {"cut from two parts", kCut, 2, false, false},
        {"delete in two parts", kDelete, 2, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sheet sheet(1, 2, 2);
        for (int p = 0; p < 2; ++p) sheet.AddChord(sheet.M(0, 0, p));
        sheet.Relayout();
        for (int p = 0; p < row.markedParts; ++p) sheet.M(0, 0, p)->SetWholeSelected();
        ASSERT_NE(sheet.editor.GetSelection(), nullptr);
        sheet.editor.GetSelection()->SetCachedRect(CRect(0, 0, 101, 50));
        EmptySystemClipboard();
        const lytest::FileBytes before = lytest::SaveScore(sheet.score);

        if (row.command == kCopy) sheet.editor.Copy();
        if (row.command == kCut) sheet.editor.Cut();
        if (row.command == kDelete) sheet.editor.DeleteSelection();

        EXPECT_EQ(!sheet.clipboard.IsEmpty(), row.copied);
        EXPECT_EQ(ClipboardDib().size(), row.command == kCopy ? 40u + 304u * 50u : 0u);
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(Sheet::Slices(sheet.M(0, 0, p)), row.deleted && p < row.markedParts ? 0 : 1) << p;
        if (row.command == kCopy) EXPECT_EQ(sheet.editor.GetSelection(), nullptr);
        if (!row.deleted) {
            EXPECT_EQ(sheet.undoable.undo.GetGroupCount(), 0u);
            continue;
        }
        EXPECT_EQ(sheet.editor.GetSelection(), nullptr);
        ASSERT_EQ(sheet.undoable.undo.GetGroupCount(), 1u);
        EXPECT_EQ(sheet.undoable.undo.GetGroup(0)->GetNameId(), kDeleteSelection);
        ASSERT_TRUE(sheet.undoable.undo.Undo());
        EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(sheet.score)), "");
    }
}

// With a text being typed, Copy and Cut act on its selected characters only: the score's
// selection, its marks, its clipboard and its history stay as they were.
TEST(EditorSelection, CopyAndCutWithAnOpenTextEntryTouchOnlyTheText) {
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        Sheet sheet(1, 2);
        sheet.AddChord(sheet.M(0, 0));
        sheet.Relayout();
        sheet.editor.SelectAll(-1, -1, -1);
        CScoreSelection* selection = sheet.editor.GetSelection();
        ASSERT_NE(selection, nullptr);
        sheet.editor.BeginTextEdit(sheet.At(0, 500, 0x8800C), nullptr, 1);
        ASSERT_TRUE(sheet.editor.HasTextEditor());
        for (char c : std::string("Gloria")) sheet.editor.OnChar(static_cast<unsigned char>(c));
        for (int i = 0; i < 3; ++i) sheet.editor.GetTextEditor()->OnKey(VK_LEFT, true);
        EmptySystemClipboard();

        if (cut)
            sheet.editor.Cut();
        else
            sheet.editor.Copy();

        EXPECT_EQ(GetClipboardText(), CString("ria"));
        ASSERT_TRUE(sheet.editor.HasTextEditor());
        EXPECT_EQ(sheet.editor.GetTextEditor()->GetText().lines,
                  std::vector<std::string>{cut ? "Glo" : "Gloria"});
        EXPECT_EQ(sheet.editor.GetSelection(), selection);
        EXPECT_EQ(selection->GetMeasures().size(), 2u);
        EXPECT_TRUE(sheet.M(0, 0)->IsWholeSelected());
        EXPECT_EQ(Sheet::Slices(sheet.M(0, 0)), 1);
        EXPECT_TRUE(sheet.clipboard.IsEmpty());
        EXPECT_EQ(sheet.undoable.undo.GetGroupCount(), 0u);
    }
}

// ---- the right button

// A right zoom drag released zooms out by 1 / sqrt 2 around the released point in page units
// at the view's zoom, ends the drag and closes every step left open.
TEST(EditorSelection, ARightReleaseAfterAZoomDragZoomsOutAroundThePoint) {
    Sheet sheet(1, 2);
    sheet.host.zooming.SetZoom(2.0);
    PaletteScope palettes(MODE_ZOOM);
    ScaledSize press = sheet.At(0, 1000);
    sheet.editor.OnRButtonDown(press, 0);
    ASSERT_EQ(sheet.editor.GetDragKind(), CScoreEditor::kDragZoomRight);
    sheet.undoable.transaction.Begin(1);
    sheet.undoable.transaction.Begin(2);
    ScaledSize release = press;
    release.x = 301;
    release.y = 77;
    sheet.editor.OnRButtonUp(release);
    ASSERT_EQ(sheet.host.zooming.zooms.size(), 1u);
    EXPECT_EQ(sheet.host.zooming.zooms[0].x, 15050);  // 301 / 2 x 100
    EXPECT_EQ(sheet.host.zooming.zooms[0].y, 3850);
    EXPECT_DOUBLE_EQ(sheet.host.zooming.zooms[0].factor, 0.7071067811865475);
    EXPECT_EQ(sheet.editor.GetDragKind(), 0);
    EXPECT_FALSE(sheet.undoable.transaction.IsOpen());
    EXPECT_EQ(sheet.undoable.undo.GetGroupCount(), 0u);
}

}  // namespace editor_selection_test
