// The editor's drags, voice, selection copy and the properties of the symbol under the mouse.
#include <map>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "records/typetags.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The symbols that have a property dialog; after the dialogs of the marked ones the click goes
// on to the tempo refresh.
struct PropertiesEntry {
    TypeTag tag;
    bool goesOn;
};
constexpr PropertiesEntry kPropertiesTable[] = {
    {MakeTypeTag("dyn~"), false}, {MakeTypeTag("slu~"), false}, {MakeTypeTag("cre~"), false},
    {MakeTypeTag("dyns"), false}, {MakeTypeTag("tri~"), false}, {MakeTypeTag("acc~"), false},
    {MakeTypeTag("temp"), false}, {MakeTypeTag("temk"), false}, {MakeTypeTag("arpg"), false},
    {MakeTypeTag("note"), false}, {MakeTypeTag("rest"), false}, {MakeTypeTag("kysg"), false},
    {MakeTypeTag("tmsg"), false}, {MakeTypeTag("brln"), false}, {MakeTypeTag("expr"), true},
    {MakeTypeTag("guch"), true},  {MakeTypeTag("tup~"), false},
};

// Null means the symbol has no property dialog, and the click then goes straight on to the tempo
// refresh.
const PropertiesEntry* FindPropertiesEntry(TypeTag tag) {
    for (const PropertiesEntry& entry : kPropertiesTable)
        if (entry.tag == tag) return &entry;
    return nullptr;
}

// The map is built on first use, so a handler can be registered during static initialisation, and
// it is shared by every editor.
std::map<TypeTag, CScoreEditor::PropertiesHandler>& PropertiesHandlers() {
    static std::map<TypeTag, CScoreEditor::PropertiesHandler> handlers;
    return handlers;
}

CScoreEditor::StaffPropertiesHandler& StaffPropertiesHandlerSlot() {
    static CScoreEditor::StaffPropertiesHandler handler;
    return handler;
}

}  // namespace

// The caller owns the copy, which is null when there is no selection object.
std::unique_ptr<CScoreSelection> CScoreEditor::CopySelection() const {
    if (!m_pSelection) return nullptr;
    return std::make_unique<CScoreSelection>(*m_pSelection);
}

// One handler is kept for each tag: a second registration replaces the first, and an empty handler
// removes the entry so that EditSymbolProperties is used again.
void CScoreEditor::SetPropertiesHandler(std::uint32_t typeTag, PropertiesHandler handler) {
    if (handler)
        PropertiesHandlers()[typeTag] = std::move(handler);
    else
        PropertiesHandlers().erase(typeTag);
}

void CScoreEditor::SetStaffPropertiesHandler(StaffPropertiesHandler handler) {
    StaffPropertiesHandlerSlot() = std::move(handler);
}

// True means the click is finished, which in full page view happens without a dialog. False is
// also returned after the tempo refresh has run, so it does not mean that nothing was done.
bool CScoreEditor::OnPropertiesClick(const ScaledSize& point) {
    if (IsFullPageView()) return true;
    CheckLayoutStamp();
    if (!m_pLine) return false;

    if (!m_pHover) {
        LineStaff* row = nullptr;
        // The point mixes units on purpose: x is in page units as in the layout, y in pixels as
        // drawn.
        if (m_pLine->FindRowAt(POINT{point.pageX, point.y}, m_context, row) && row) {
            StaffPropertiesHandler& handler = StaffPropertiesHandlerSlot();
            // The cast gives null when the row's staff is not a CStaff, so EditStaffProperties has
            // to cope with that.
            const bool shown =
                handler ? handler(*this, *row)
                        : EditStaffProperties(dynamic_cast<CStaff*>(row->GetStaff()), row, row->GetLine());
            if (shown) return true;
        }
    } else if (CChunk* chunk = m_pHover->chunk) {
        const std::uint32_t mode = GetEditMode() & MODE_EXCLUSIVE;
        // A symbol that refuses the current mode and tool gets no dialog, but the tempo refresh
        // below still runs.
        if (m_pHover->ChunkAcceptsTool(0, mode, g_paletteSet.GetCurrentTool())) {
            const TypeTag tag = chunk->GetTypeTag();
            if (const PropertiesEntry* entry = FindPropertiesEntry(tag)) {
                // A registered handler comes first; otherwise the editor's own dialog.
                auto found = PropertiesHandlers().find(tag);
                const bool shown = found != PropertiesHandlers().end() ? found->second(*this, *m_pHover)
                                                                       : EditSymbolProperties(*m_pHover);
                // With a dialog shown, "note" returns here, while "expr" has goesOn set and falls
                // through to the refresh, ending in false.
                if (shown && !entry->goesOn) return true;
            }
        }
    }

    // The tempo controller's scale follows the fastest tempo of the part.
    if (!CheckLayoutStamp() || !m_pLine) return false;
    // A dialog or handler may have run by now, so the bar is taken from m_pLine only after the
    // second stamp check.
    auto* bar = dynamic_cast<CSystem*>(m_pLine->GetFirstBar());
    // Without a bar or grid the search is skipped and m_nFastestTempo keeps its earlier value.
    if (CSystemManager* grid = bar ? bar->GetGrid() : nullptr) grid->FindFastestTempo(m_nFastestTempo);
    if (ShowsTempo()) {
        // The rows' hit rectangles are made again: the symbol under the mouse is forgotten.
        m_pLine->UpdateStaves(false);
        m_pHover = nullptr;
    }
    return false;
}
