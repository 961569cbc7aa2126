#include "shell/drum_dialogs.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "dialogs/drum_set_dialog.h"
#include "dialogs/drum_track_create_dialog.h"
#include "dialogs/instrument_templates_dialog.h"
#include "dialogs/select_auto_drum_pattern.h"
#include "editing/score_view_dialogs.h"
#include "midi/views/midi_new_view_dialog.h"
#include "platform/interaction.h"
#include "platform/winapp.h"
#include "score/drum_set.h"
#include "shell/lyrano_doc.h"
#include "shell/midi_document_dialogs.h"

void InstallDrumDialogs(ly::ScoreViewDialogs& dialogs) {
    dialogs.drumSet = [](ScoreDrumSet& drums) {
        CDrumSetDlg dialog(AfxGetMainWnd());
        std::copy(std::begin(drums.keys), std::end(drums.keys), dialog.m_table);
        if (dialog.DoModal() != IDOK) return false;
        std::copy(std::begin(dialog.m_table), std::end(dialog.m_table), drums.keys);
        return true;
    };
    dialogs.autoDrumTrack = [](CScore& score, CDrumTrackList& drums, CPart*& part) {
        CSelectAutoDrumPtrn dialog(&score, AfxGetMainWnd());
        dialog.m_list = drums;
        if (part) dialog.m_pPart = part;
        if (dialog.DoModal() != IDOK) return false;
        drums = dialog.m_list;
        part = dialog.m_pPart;
        return true;
    };
}

void InstallMidiDocumentDialogs() {
    auto dialogs = std::make_shared<MidiDocumentDialogs>();
    dialogs->newMidiView = [](CLyrano4Doc& document, CWnd* parent, int& kind, CMidiTrack*& track) {
        CMidiNewView dialog(document.GetMidi(), parent);
        dialog.m_nKind = kind;
        if (dialog.DoModal() != IDOK) return false;
        kind = dialog.m_nKind;
        track = dialog.m_pTrack;
        return true;
    };
    dialogs->instrumentTemplates = [](VoiceTable& voices, CWnd* parent) {
        return RunInstrumentTemplates(voices, parent);
    };
    dialogs->createDrumPattern = [](CMidi& midi, CWnd* parent) {
        CDrumTrackCreateDialog dialog(&midi, parent);
        dialog.DoModal();
    };
    ly::SetService<ly::MidiDocumentDialogsService>(std::move(dialogs));
}
