// Edit > Convert MIDI to ENF: a MIDI document, quantised as the options dialog says, becomes a
// new score document. The open MIDI document is never changed: the quantiser and the channel
// split work on a copy of it.
#include <algorithm>

#include "dialogs/midi_to_score_dialog.h"
#include "midi/conversion/midi_conversion.h"
#include "midi/model/midi.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"

namespace {

// "Notes left out of the score because ...: %d."
constexpr UINT kLeftOutNotesText = 260;

}  // namespace

void CLyrano4Doc::OnUpdateConvertMidiToEnf(CCmdUI* ui) {
    ui->Enable(m_pMidi && !(m_pScore && m_pMidi->GetScore() == m_pScore.get()) ? TRUE : FALSE);
}

void CLyrano4Doc::OnConvertMidiToEnf() {
    if (!m_pMidi) return;
    if (m_pMidi->IsRecording()) StopRecording();
    CMidi2ScoreDialog dialog(m_pMidi.get(), AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return;
    std::unique_ptr<CMidiWorkingCopy> working = CMidiWorkingCopy::Make(*m_pMidi);
    if (!working) return;
    CMidi* copy = &working->GetMidi();
    MidiQuantizeOptions options;
    options.noteOnGrid = dialog.NoteOnGridTicks();
    options.durationGrid = dialog.DurationGridTicks();
    options.lengthMode = dialog.m_nLengthMode;
    options.lengths = dialog.m_nQuantizeMode != 0;
    options.tuplets = dialog.m_bTuplets != 0;
    options.oneVoice = dialog.m_nMaxVoices <= 0;
    options.byChannel = dialog.m_bByChannel != 0;
    PrepareMidiForConversion(*copy, options);
    {
        CMidiConversion context(copy);
        context.SetMaxVoice(std::clamp(dialog.m_nMaxVoices, 0, 3));
        context.SetMeasuresPerLine(std::max(dialog.m_nMeasuresPerSystem, 0));
        if (g_pApp) {
            g_pApp->m_dwAppFlags |= APPF_FROM_MIDI_CONVERSION;
            g_pApp->OnFileNew();
            // A new document that failed before it saw the flag must not leave it for the next one.
            g_pApp->m_dwAppFlags &= ~APPF_FROM_MIDI_CONVERSION;
        }
        // Notes that found all four voices sounding are not lost unseen.
        if (const int leftOut = context.GetLeftOutNotes(); leftOut > 0) {
            CString text;
            text.Format(kLeftOutNotesText, leftOut);
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    UpdateAllViews(nullptr);
}

BOOL CLyrano4Doc::NewFromMidiConversion() {
    if (g_pApp) g_pApp->m_dwAppFlags &= ~APPF_FROM_MIDI_CONVERSION;
    CMidiConversion* context = CMidiConversion::Current();
    if (!context || !context->GetMidi()) return FALSE;
    return MakeNewScore([&] { return ConvertMidiToScore(*context, *m_pScore); });
}
