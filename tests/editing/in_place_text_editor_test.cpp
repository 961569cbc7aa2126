// The in-place editor of texts and lyric syllables: caret and editing keys, characters, the
// selection, the clipboard, its rectangle round the text and its drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editing/in_place_text_editor.h"
#include "platform/app_utils.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace in_place_text_editor_test {

using Lines = std::vector<std::string>;

// Drives the in-place editor through its public calls and reads the result back from its lines,
// caret, selection and modified flag. Make puts the text in first and the caret after it, because
// column and line refer to those lines. From there keys go through OnKey, characters through
// InsertChar and the mouse through HitTest and OnMouseMove. Tests that need the rectangle call
// Layout with a device context before they read it. Make hands over a bare pointer that its
// callers put in a unique_ptr.
InPlaceTextEditor* Make(const Lines& lines, int column, int line, double scale = 1.0) {
    auto* editor = new InPlaceTextEditor(10, 20, scale, nullptr, nullptr);
    TextBlock block;
    block.lines = lines;
    editor->SetText(block);
    editor->SetCaret(column, line);
    return editor;
}

// Columns count characters, not bytes: in "a\xC3\xA9x" column 2 lies after the two-byte character,
// and Backspace there takes out both bytes and leaves column 1.
struct KeyCase {
    const char* name;
    Lines before;
    int column, line;
    std::uint32_t key;
    Lines after;
    int columnAfter, lineAfter;
};

// Each case is one key without Shift. Joining puts the caret at the seam: Backspace at the start
// of "cd" below "ab" gives "abcd" with the caret at column 2, the old length of the upper line.
TEST(InPlaceTextEditor, KeysMoveTheCaretAndEditTheLines) {
    const std::vector<KeyCase> cases = {
        {"backspace at the very start", {"ab"}, 0, 0, VK_BACK, {"ab"}, 0, 0},
        {"backspace deletes the character before", {"ab"}, 1, 0, VK_BACK, {"b"}, 0, 0},
        {"backspace at a line start joins", {"ab", "cd"}, 0, 1, VK_BACK, {"abcd"}, 2, 0},
        {"backspace counts characters", {"a\xC3\xA9x"}, 2, 0, VK_BACK, {"ax"}, 1, 0},
        {"enter splits the line", {"ab"}, 1, 0, VK_RETURN, {"a", "b"}, 0, 1},
        {"end", {"abc"}, 0, 0, VK_END, {"abc"}, 3, 0},
        {"page down to the last line", {"a", "b", "c"}, 0, 0, VK_NEXT, {"a", "b", "c"}, 0, 2},
        {"home", {"abc"}, 2, 0, VK_HOME, {"abc"}, 0, 0},
        {"page up to the first line", {"a", "b", "c"}, 0, 2, VK_PRIOR, {"a", "b", "c"}, 0, 0},
        {"left at the very start stays", {"ab"}, 0, 0, VK_LEFT, {"ab"}, 0, 0},
        {"left from a line start", {"ab", "c"}, 0, 1, VK_LEFT, {"ab", "c"}, 2, 0},
        {"up keeps the column", {"abc", "de"}, 1, 1, VK_UP, {"abc", "de"}, 1, 0},
        {"up on the first line stays", {"abc"}, 2, 0, VK_UP, {"abc"}, 2, 0},
        {"right from a line end", {"ab", "c"}, 2, 0, VK_RIGHT, {"ab", "c"}, 0, 1},
        {"right at the very end stays", {"ab"}, 2, 0, VK_RIGHT, {"ab"}, 2, 0},
        {"down clamps the column", {"abc", "d"}, 3, 0, VK_DOWN, {"abc", "d"}, 1, 1},
        {"delete the character at the caret",
         {"a\xE2\x82\xAC"
          "c"},
         1,
         0,
         VK_DELETE,
         {"ac"},
         1,
         0},
        {"delete at a line end joins", {"ab", "cd"}, 2, 0, VK_DELETE, {"abcd"}, 2, 0},
        {"delete at the very end", {"ab"}, 2, 0, VK_DELETE, {"ab"}, 2, 0},
        {"another key", {"ab"}, 1, 0, 0x70, {"ab"}, 1, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<InPlaceTextEditor> editor(Make(c.before, c.column, c.line));
        // OnKey returns true even for a key that changes nothing, such as Left at the very start
        // or the unrelated key 0x70.
        EXPECT_TRUE(editor->OnKey(c.key, false));
        EXPECT_EQ(editor->GetText().lines, c.after);
        EXPECT_EQ(editor->GetCaretColumn(), c.columnAfter);
        EXPECT_EQ(editor->GetCaretLine(), c.lineAfter);
        EXPECT_FALSE(editor->HasSelection());
        // The modified flag must follow the text alone, so caret moves and deletions that find
        // nothing to delete leave it clear.
        EXPECT_EQ(editor->IsModified(), c.after != c.before);
    }
}

TEST(InPlaceTextEditor, ShiftKeysExtendTheSelectionAndTypingReplacesIt) {
    std::unique_ptr<InPlaceTextEditor> editor(Make({"abcd"}, 1, 0));
    // The selection runs from where the caret stood at the first Shift key, so two steps from
    // column 1 cover columns 1 to 3, "bc". Typing removes them, puts X at column 1 and leaves the
    // caret at 2.
    editor->OnKey(VK_RIGHT, true);
    editor->OnKey(VK_RIGHT, true);
    EXPECT_EQ(editor->GetSelectedText(), "bc");
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(editor->InsertChar(U'X'));
    EXPECT_EQ(editor->GetText().lines, Lines{"aXd"});
    EXPECT_EQ(editor->GetCaretColumn(), 2);
    EXPECT_FALSE(editor->HasSelection());
    EXPECT_TRUE(editor->IsModified());

    // A plain caret key lets the selection go.
    editor.reset(Make({"abcd"}, 0, 0));
    editor->OnKey(VK_END, true);
    EXPECT_EQ(editor->GetSelectedText(), "abcd");
    editor->OnKey(VK_LEFT, false);
    EXPECT_FALSE(editor->HasSelection());
    EXPECT_EQ(editor->GetText().lines, Lines{"abcd"});
}

TEST(InPlaceTextEditor, EnterAndBackspaceOverASelectionDeleteItFirst) {
    std::unique_ptr<InPlaceTextEditor> editor(Make({"abcd"}, 1, 0));
    editor->OnKey(VK_RIGHT, true);
    editor->OnKey(VK_RIGHT, true);
    // Enter first removes "bc", which leaves "ad" with the caret at 1, and then splits there into
    // "a" and "d".
    editor->OnKey(VK_RETURN, false);
    EXPECT_EQ(editor->GetText().lines, (Lines{"a", "d"}));
    EXPECT_EQ(editor->GetCaretColumn(), 0);
    EXPECT_EQ(editor->GetCaretLine(), 1);

    editor.reset(Make({"abcd"}, 3, 0));
    editor->OnKey(VK_LEFT, true);
    editor->OnKey(VK_LEFT, true);
    // Removing the selection is all that Backspace does here; the "a" before it must survive. The
    // selection was made backwards, so the caret already stands at its start.
    editor->OnKey(VK_BACK, false);
    EXPECT_EQ(editor->GetText().lines, Lines{"ad"});
    EXPECT_EQ(editor->GetCaretColumn(), 1);
}

TEST(InPlaceTextEditor, ASelectionAcrossLinesIsReadJoinedByCrLfAndDeletedWhole) {
    // Selected backwards, from the third line up to the first.
    std::unique_ptr<InPlaceTextEditor> editor(Make({"abc", "def", "ghi"}, 1, 2));
    // Up keeps column 1, so the caret ends on the first line after "a". The selection gives the
    // tail "bc", the whole "def" and the head "g"; deleting it joins "a" with "hi".
    editor->OnKey(VK_UP, true);
    editor->OnKey(VK_UP, true);
    EXPECT_EQ(editor->GetSelectedText(), "bc\r\ndef\r\ng");
    editor->OnKey(VK_DELETE, false);
    EXPECT_EQ(editor->GetText().lines, Lines{"ahi"});
    EXPECT_EQ(editor->GetCaretColumn(), 1);
    EXPECT_EQ(editor->GetCaretLine(), 0);
}

TEST(InPlaceTextEditor, ControlCharactersAndDeleteAreRefused) {
    std::unique_ptr<InPlaceTextEditor> editor(Make({"ab"}, 1, 0));
    // 31 and 127 are the codes just outside the printable ASCII range, and 32 is its lowest code.
    // A refused character leaves both the text and the modified flag alone.
    EXPECT_FALSE(editor->InsertChar(31));
    EXPECT_FALSE(editor->InsertChar(127));
    EXPECT_EQ(editor->GetText().lines, Lines{"ab"});
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(editor->InsertChar(32));
    // One character goes in as two UTF-8 bytes but moves the caret by one: 1 to 2 for the space,
    // then 2 to 3. The line now has four characters, so the caret still stands before "b".
    EXPECT_TRUE(editor->InsertChar(U'\u00E9'));
    EXPECT_EQ(editor->GetText().lines, Lines{"a \xC3\xA9"
                                             "b"});
    EXPECT_EQ(editor->GetCaretColumn(), 3);
    EXPECT_TRUE(editor->IsCaretAtEnd() == false);
    editor->OnKey(VK_END, false);
    EXPECT_TRUE(editor->IsCaretAtEnd());
}

TEST(InPlaceTextEditor, CopyAndCutPutTheSelectionOnTheClipboard) {
    // A known text on the clipboard tells a Copy that did nothing from one that put an empty
    // string there.
    ASSERT_TRUE(SetClipboardText("before"));
    std::unique_ptr<InPlaceTextEditor> editor(Make({"abc", "def"}, 1, 0));
    // Nothing selected: the clipboard keeps its text.
    editor->Copy();
    EXPECT_EQ(GetClipboardText(), "before");
    editor->OnKey(VK_DOWN, true);
    editor->Copy();
    EXPECT_EQ(GetClipboardText(), "bc\r\nd");
    EXPECT_EQ(editor->GetText().lines, (Lines{"abc", "def"}));
    // Cut gives the same clipboard text as Copy and then deletes the selection, which joins "a"
    // with "ef".
    editor->Cut();
    EXPECT_EQ(editor->GetText().lines, Lines{"aef"});
    EXPECT_EQ(GetClipboardText(), "bc\r\nd");
}

TEST(InPlaceTextEditor, ACentredTextKeepsItsAnchorInTheMiddleAsItGrows) {
    CDC dc;
    // Layout needs a device context to measure the text with. Nothing is drawn, so a tiny bitmap
    // will do.
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    InPlaceTextEditor centred(200, 50, 1.0, nullptr, nullptr);
    centred.SetCentred(true);
    InPlaceTextEditor plain(200, 50, 1.0, nullptr, nullptr);
    std::int32_t lastWidth = 0;
    for (const char* text : {"a", "Kyrie", "Kyrie eleison"}) {
        SCOPED_TRACE(text);
        TextBlock block;
        block.Init(text, 0);
        centred.SetText(block);
        plain.SetText(block);
        centred.Layout(&dc);
        plain.Layout(&dc);
        const CRect& r = centred.GetRect();
        // right = left + width + 5, left = anchor - width / 2.
        const std::int32_t width = r.right - 5 - r.left;
        EXPECT_GT(width, lastWidth);
        lastWidth = width;
        // The halving is an integer division: a width of 41 gives left 200 - 20 = 180 and right
        // 180 + 41 + 5 = 226. The uncentred editor keeps its left edge on the anchor and grows
        // only to the right.
        EXPECT_EQ(r.left, 200 - width / 2);
        EXPECT_EQ(r.top, 50);
        EXPECT_GT(r.bottom, 50);
        EXPECT_EQ(plain.GetRect().left, 200);
        EXPECT_EQ(plain.GetRect().right, 200 + width + 5);
    }
}

TEST(InPlaceTextEditor, AClickMovesTheCaretOnlyInsideTheRectangle) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    std::unique_ptr<InPlaceTextEditor> editor(Make({"abcdef", "gh"}, 3, 0));
    // The hit tests below work on the rectangle that Layout computes, so it has to come first.
    editor->Layout(&dc);
    const CRect r = editor->GetRect();
    EXPECT_FALSE(editor->HitTest(CPoint(r.left - 3, r.top + 1), true));
    EXPECT_EQ(editor->GetCaretColumn(), 3);
    // Left of every character of the second line.
    ASSERT_TRUE(editor->HitTest(CPoint(r.left, r.bottom - 1), true));
    EXPECT_EQ(editor->GetCaretLine(), 1);
    EXPECT_EQ(editor->GetCaretColumn(), 0);
    // Dragging with the button held to the far end of the first line selects from the click.
    editor->OnMouseMove(CPoint(r.right - 1, r.top + 1), MK_LBUTTON);
    EXPECT_EQ(editor->GetCaretLine(), 0);
    EXPECT_EQ(editor->GetCaretColumn(), 6);
    // The click left the anchor at the start of the second line and the drag ended after "f" on
    // the first. Only the line break lies between them.
    EXPECT_EQ(editor->GetSelectedText(), "\r\n");
}

TEST(InPlaceTextEditor, TheSelectionIsDrawnGreyUnderTheText) {
    auto greys = [](bool selected) {
        CDC dc;
        EXPECT_TRUE(ly::CreateMemoryDC(dc, 480, 200));
        // The threefold scale makes the selection box large enough for a clear difference in the
        // pixel count.
        std::unique_ptr<InPlaceTextEditor> editor(Make({"Kyrie", "eleison"}, 1, 0, 3.0));
        if (selected) editor->OnKey(VK_DOWN, true);
        editor->Draw(&dc, true);
        if (selected) ly::SaveDCAsPng(dc, (lytest::OutputDir() / "in_place_text_editor.png").string());
        // Only exact matches of the grey count, so blended edge pixels of other shades do not add
        // to it.
        int count = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 480; ++x) count += dc.GetPixel(x, y) == RGB(170, 170, 170);
        return count;
    };
    // The text alone may have a few edge pixels of that grey; the selection fills its box.
    EXPECT_GT(greys(true), greys(false) + 100);
}

}  // namespace in_place_text_editor_test
