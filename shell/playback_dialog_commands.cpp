// The score document's playback dialogs: the metronome settings and the play range.
#include <algorithm>

#include "dialogs/metronome_dialog.h"
#include "dialogs/play_range_dialog.h"
#include "midi/model/midi.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"

void CLyrano4Doc::OnMetronomeSettings() {
    CMidiMetronomeDialog dialog(AfxGetMainWnd());
    dialog.DoModal();
}

void CLyrano4Doc::OnPlaybackRange() {
    if (!m_pMidi) return;
    // The document counts measures from 0, the dialog from 1.
    const std::int32_t start = m_pMidi->GetPlayAll() ? -1 : m_pMidi->GetPlayRangeFirstBar() + 1;
    // A document without bars still offers measure 1, so that OK can be given.
    const std::int32_t last = std::max<std::int32_t>(m_pMidi->GetMeasureCount(), 1);
    CMidiPlayRangeDialog dialog(1, last, start, m_pMidi->GetPlayRangeLastBar() + 1, AfxGetMainWnd());
    dialog.m_bLoop = m_pMidi->GetLoop() ? 1 : 0;
    if (dialog.DoModal() != IDOK) return;
    m_pMidi->SetPlayRange(dialog.m_nFrom - 1, dialog.m_nTo - 1);
    m_pMidi->SetPlayAll(dialog.m_nMode != 0);
    m_pMidi->SetLoop(dialog.m_bLoop != 0);
    OnPlaybackRewind();
}
