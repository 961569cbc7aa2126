#include "midi/views/midi_view.h"

#include "midi/model/midi.h"
#include "midi/model/miditrack.h"

namespace {
CMidiView::CreatedHook g_createdHook = nullptr;
}  // namespace

void CMidiView::SetCreatedHook(CreatedHook hook) { g_createdHook = hook; }

void CMidiView::OnViewCreated(CView* view) {
    if (g_createdHook) g_createdHook(view);
}

void CMidiView::SetMidiViewPartTrack(CMidi* midi, CMidiPart* part, CMidiTrack* track) {
    if (!part && track) part = track->GetPart();
    if (!part && midi && midi->GetPartCount() > 0) part = midi->GetPart(0);
    m_pViewPart = part;
    m_pViewTrack = track;
    OnMidiUpdate(nullptr, 0, nullptr);
}
