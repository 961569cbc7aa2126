#include "midi/performance/score_renderer.h"

namespace ly {

CMidiTrackEvent* CScoreMidiRenderer::BuildMidiFromChunk(CMeasureChunk&, CMidiMeasure&,
                                                        CMidiTrackEvent* existing) {
    return existing;
}
CMidiNote* CScoreMidiRenderer::BuildMidiNote(CNoteChunk*, CMidiMeasure*, CMidiNote* existing) {
    return existing;
}
CMidiTrackEvent* CScoreMidiRenderer::BuildControlEvent(IControlChange&, CMidiMeasure&,
                                                       CMidiTrackEvent* existing) {
    return existing;
}
CMidiTrackEvent* CScoreMidiRenderer::BuildTempoEvent(ITempoChange&, CMidiMeasure&,
                                                     CMidiTrackEvent* existing) {
    return existing;
}
CMidiTrackEvent* CScoreMidiRenderer::BuildLyricEvent(CVerticalEventChunk&, int, CMidiMeasure&,
                                                     CMidiTrackEvent* existing) {
    return existing;
}
CMidiTrackEvent* CScoreMidiRenderer::RefreshMidiEventFromSource(CMidiTrackEvent*) { return nullptr; }
void CScoreMidiRenderer::LinkTiedNotes(CNoteChunk&, CNoteChunk&) {}
void CScoreMidiRenderer::ClearNoteTie(CNoteChunk&) {}

CMidiTrackEvent* CScoreMidiRenderer::BuildChunkFromMidiEvent(CMidiTrackEvent* event) {
    return RefreshMidiEventFromSource(event);
}

void CScoreMidiRenderer::BuildMidiNote(INoteChunk&, CMidiSyncObject*) {}
void CScoreMidiRenderer::RemoveMidiNote(INoteChunk&) {}
void CScoreMidiRenderer::LinkTiedMidiNotes(INoteChunk&, INoteChunk&) {}
void CScoreMidiRenderer::ClearMidiNoteTie(INoteChunk&) {}
void CScoreMidiRenderer::SetMidiNoteKey(INoteChunk&, int) {}
void CScoreMidiRenderer::SetMidiNoteVelocity(INoteChunk&, int) {}
void CScoreMidiRenderer::FlushUpdates(CMidiSyncObject*) {}
void CScoreMidiRenderer::BuildLyricEvent(IVerticalEventChunk&, CMidiSyncObject*) {}
void CScoreMidiRenderer::UpdateMidiKeySignature(CMeasure&, CMidiSyncObject*) {}
void CScoreMidiRenderer::UpdateMidiSystemTimeSignature(IMeasureBar&, CMidiSyncObject*) {}

}  // namespace ly
