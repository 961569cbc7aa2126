// The page view's structure, formatting and score commands: each calls one editor operation and
// then brings the views up to date.
#include "editing/score_editor.h"
#include "editing/score_view_dialogs.h"
#include "shell/lyrano_view.h"

namespace {
// Edit > System, Staff and Score-Part; the context menu's Ossia items.
constexpr UINT kInsertSystemAbove = 32827;
constexpr UINT kInsertSystemBelow = 32830;
constexpr UINT kRemoveSystem = 32833;
constexpr UINT kInsertStaffAbove = 32917;
constexpr UINT kInsertStaffBelow = 32919;
constexpr UINT kRemoveStaff = 32921;
constexpr UINT kInsertOssiaAbove = 33213;
constexpr UINT kInsertOssiaBelow = 33214;
constexpr UINT kRemoveOssia = 33215;
constexpr UINT kInsertPartBefore = 32828;
constexpr UINT kInsertPartAfter = 32829;
// The score-wide commands.
constexpr UINT kAddEmptyPages = 906;
constexpr UINT kDefaultVoices = 32892;
constexpr UINT kUnifySignatures = 32853;
constexpr UINT kScoreHeader = 32888;
constexpr UINT kBracketing = 32945;
constexpr UINT kFormatScore = 32947;
constexpr UINT kDrumSet = 32789;
constexpr UINT kAutomaticDrumTrack = 33174;
}  // namespace

void CLyrano4View::MapStructureCommands() {
    using Operation = void (CScoreEditor::*)();
    using Test = bool (CScoreEditor::*)();
    // Each operation, then the views are repainted and brought up to date; REPAGINATE lays the
    // pages out again first.
    struct Command {
        UINT id;
        Operation operation;
        bool repaginate;
        Test enabled;
    };
    const Command commands[] = {
        {kInsertSystemAbove, &CScoreEditor::InsertSystemAbove, true, nullptr},
        {kInsertSystemBelow, &CScoreEditor::InsertSystemBelow, true, nullptr},
        {kRemoveSystem, &CScoreEditor::RemoveSystem, false, nullptr},
        {kInsertStaffAbove, &CScoreEditor::InsertStaffAbove, false, &CScoreEditor::CanInsertStaffAbove},
        {kInsertStaffBelow, &CScoreEditor::InsertStaffBelow, false, &CScoreEditor::CanInsertStaffBelow},
        {kRemoveStaff, &CScoreEditor::RemoveStaff, false, &CScoreEditor::CanRemoveStaff},
        {kInsertPartBefore, &CScoreEditor::InsertPartBefore, false, nullptr},
        {kInsertPartAfter, &CScoreEditor::InsertPartAfter, false, nullptr},
        {kAddEmptyPages, &CScoreEditor::AddEmptyPages, false, nullptr},
        {kUnifySignatures, &CScoreEditor::UnifySignatures, false, nullptr},
        {kScoreHeader, &CScoreEditor::EditScoreHeader, false, nullptr},
        {kBracketing, &CScoreEditor::EditBracketing, false, nullptr},
        {kDrumSet, &CScoreEditor::EditDrumSet, false, nullptr},
        {kAutomaticDrumTrack, &CScoreEditor::ChangeDrumTrack, false, nullptr},
    };
    for (const Command& c : commands) {
        MapCommand(c.id, [this, c] {
            if (!m_pEditor) return;
            (m_pEditor.get()->*c.operation)();
            if (c.repaginate) m_pEditor->RepaginateAfterEdit();
            if (m_hWnd) Invalidate(TRUE);
            UpdateAllViews(kHintAll);
        });
        MapUpdateUI(c.id, [this, c](CCmdUI* ui) {
            ui->Enable(m_pEditor && (!c.enabled || (m_pEditor.get()->*c.enabled)()));
        });
    }

    // Bracketing, Drum Set and Automatic Drum Track are on while the program has their dialogs.
    using Hook = bool (*)(const ly::ScoreViewDialogs&);
    const std::pair<UINT, Hook> withDialogs[] = {
        {kBracketing, [](const ly::ScoreViewDialogs& h) { return bool(h.bracketing); }},
        {kDrumSet, [](const ly::ScoreViewDialogs& h) { return bool(h.drumSet); }},
        {kAutomaticDrumTrack, [](const ly::ScoreViewDialogs& h) { return bool(h.autoDrumTrack); }}};
    for (const auto& [id, has] : withDialogs)
        MapUpdateUI(id, [this, has = has](CCmdUI* ui) {
            const auto hooks = ly::GetScoreViewDialogs();
            ui->Enable(m_pEditor && hooks && has(*hooks));
        });

    // Default Voices only repaints.
    MapCommand(kDefaultVoices, [this] {
        if (!m_pEditor) return;
        m_pEditor->SetDefaultVoices();
        if (m_hWnd) Invalidate(TRUE);
    });
    // Format Score may end the layout that follows the scanned pages.
    MapCommand(kFormatScore, [this] {
        if (!m_pEditor) return;
        SaveLayoutFlag();
        m_pEditor->FormatScore();
        UpdateAllViews(kHintAll);
        ShowScanWindowAfterLayout();
    });

    // The ossia items act where the context menu was opened.
    auto atMenuPoint = [this](void (*operation)(CScoreEditor&, CPoint)) {
        return [this, operation] {
            if (!m_pEditor) return;
            const ScaledSize point = DocumentPoint(m_lastMouse.x, m_lastMouse.y);
            operation(*m_pEditor, CPoint(point.x, point.y));
            if (m_hWnd) Invalidate(TRUE);
            UpdateAllViews(kHintAll);
        };
    };
    MapCommand(kInsertOssiaAbove,
               atMenuPoint([](CScoreEditor& editor, CPoint point) { editor.InsertOssia(point, true); }));
    MapCommand(kInsertOssiaBelow,
               atMenuPoint([](CScoreEditor& editor, CPoint point) { editor.InsertOssia(point, false); }));
    MapCommand(kRemoveOssia,
               atMenuPoint([](CScoreEditor& editor, CPoint point) { editor.RemoveOssia(point); }));
    MapUpdateUI(kRemoveOssia, [this](CCmdUI* ui) { ui->Enable(m_pEditor && m_pEditor->CanRemoveOssia()); });
}
