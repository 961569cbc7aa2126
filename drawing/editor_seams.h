#pragma once
// What drawing and layout read of the score view's editing controller and of the palettes.
// The editing engine implements IScoreEditorState; drawing sees nothing else of it.
#include <cstdint>
#include <string>

#include "score/textblock.h"

class CScoreDrawContext;
class LineStaff;
class ScoreLine;
class ScorePage;

namespace ly {

// Bits of the palette set's edit-mode word.
enum EditModeBits : std::uint32_t {
    kEditModeInsert = 0x10,
    kEditModeDeleteGroup = 0x40,
    kEditModeSelect = 0x100,
    kEditModeVoice = 0x400,
    kEditModeZoom = 0x800,
    kEditModePaste = 0x1000,
    kEditModePasteReplace = 0x2000,
    kEditModeNudge = 0x8000,
    kEditModeHiddenUsable = 0x10000,
    kEditModeProperties = 0x100000,
    kEditModeHand = 0x200000,
};
// Mask cleared from the edit-mode word when a controller view is entered.
inline constexpr std::uint32_t kEditModeControllerViewMask = 0x30BF58;

// Bits of the flag word passed to a chunk's tool test together with the tool id and the
// edit-mode word.
enum ToolTestBits : std::uint32_t {
    kToolInsertsHere = 0x10,          // the tool inserts into this chunk
    kToolDefaultAnswerBits = 0x3000,  // the default answer for other tools
};

// The editing controller's state that drawing and layout read.
//
// At each paint the controller calls CScoreDrawContext::BeginDraw(dc, printing) with printing
// set for a printing device, a busy document or plain output, sets the context's
// rehearsal-letter flag from document setting 8224 and, after layout changes, calls
// Reset(display mode) and has the pages registered again.
class IScoreEditorState {
public:
    virtual ~IScoreEditorState() = default;

    // The page, line and staff row the editor works on (null when none).
    virtual ScorePage* GetCurrentPage() const = 0;
    virtual ScoreLine* GetCurrentLine() const = 0;
    virtual LineStaff* GetCurrentRow() const = 0;
    // Output goes to a printer.
    virtual bool IsPrinting() const = 0;
    // The view is drawn as it would print (no editing marks).
    virtual bool IsPrintLike() const = 0;
    // Set while the System Manager, Part Linking or Staff Spacing dialog is open.
    virtual bool IsActiveLineMode() const = 0;
    // Set while the Staff Spacing dialog is open.
    virtual bool ShowsRowBars() const = 0;
    virtual bool ShowsVelocity() const = 0;
    virtual bool ShowsTempo() const = 0;
    // Which graphical controller the rows show.
    virtual std::uint8_t GetControllerDisplay() const = 0;
    // The palette set's edit-mode word (EditModeBits).
    virtual std::uint32_t GetEditMode() const { return 0; }
    // Compared with the score's stamp: a difference asks for re-synchronisation.
    virtual std::uint32_t GetLayoutStamp() const = 0;
    // The row is drawn as the active one (program setting 65 "Show active staff" and the
    // editor's selection rules).
    virtual bool IsActiveRow(const LineStaff* row) const = 0;
    // The drawing context of the screen.
    virtual CScoreDrawContext* GetDrawContext() = 0;
    // Updates the current staff's layout and the cursor after the score changed.
    virtual void UpdateAfterEdit() = 0;
};

// Line I of a block: past the end the last line, in a block without lines an empty string
// (a negative index gives the first line).
inline std::string GetTextLine(const TextBlock& block, int i) {
    if (block.lines.empty()) return std::string();
    if (i < 0) i = 0;
    if (static_cast<std::size_t>(i) >= block.lines.size()) return block.lines.back();
    return block.lines[static_cast<std::size_t>(i)];
}

}  // namespace ly
