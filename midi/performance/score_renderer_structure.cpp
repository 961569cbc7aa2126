#include "midi/performance/score_renderer.h"

namespace ly {

bool CScoreMidiRenderer::BuildMidiTree(CScore&, CMidi&) { return false; }
CMidiPart* CScoreMidiRenderer::CreateMidiPartForScorePart(CPart&, CMidi&) { return nullptr; }
bool CScoreMidiRenderer::BuildMidiPartFromScorePart(CPart&, CMidiPart&) { return false; }
CMidiSystem* CScoreMidiRenderer::CreateMidiSystemForScoreSystem(CSystem&, CMidiPart&) { return nullptr; }
CMidiTrack* CScoreMidiRenderer::CreateMidiTrackForStaff(CStaff&, CMidiPart&) { return nullptr; }
bool CScoreMidiRenderer::BuildMidiTrackFromStaff(CStaff&, CMidiTrack&) { return false; }
CMidiMeasure* CScoreMidiRenderer::CreateMidiMeasure(CMeasure&, CMidiSystem&) { return nullptr; }
bool CScoreMidiRenderer::BuildMidiMeasureContents(CMeasure&, CMidiMeasure&) { return true; }
void CScoreMidiRenderer::UpdateMidiSystemTimeSignature(CSystem&, CMidiSystem&) {}
void CScoreMidiRenderer::UpdateMidiKeySignature(CMeasure&, CMidiMeasure&) {}

void CScoreMidiRenderer::BuildMidiFromScore(CScore*, CMidi*) {}

bool CScoreMidiRenderer::IsTrackEvent(CMidiSyncObject*) const { return false; }
void CScoreMidiRenderer::MoveEventToMeasure(CMidiSyncObject*, CMidiSyncObject*) {}
void CScoreMidiRenderer::TakeEventOut(CMidiSyncObject*, CMidiSyncObject*, bool) {}
void CScoreMidiRenderer::BuildMidiFromChunk(CMeasureChunk*, CMidiSyncObject*) {}
void CScoreMidiRenderer::RemoveChunkControlEvents(CMeasureChunk*, bool) {}
void CScoreMidiRenderer::CreateMidiMeasureForScoreMeasure(CMeasure*, CMidiSyncObject*) {}
void CScoreMidiRenderer::RemoveMidiMeasure(CMeasure*) {}
void CScoreMidiRenderer::UpdateTempoEventFromSource(CMidiSyncObject*) {}
void CScoreMidiRenderer::MarkMeasureChanged(CMidiSyncObject*) {}
void CScoreMidiRenderer::SetMeasureRepeat(CMidiSyncObject*, bool) {}
void CScoreMidiRenderer::RemoveMeasureEvents(CEditTransaction&, CMidiSyncObject*) {}
void CScoreMidiRenderer::FlushMeasureUpdates(CMidiSyncObject*) {}
void CScoreMidiRenderer::SetOwnTimeSignature(CMidiSyncObject*, bool) {}
void CScoreMidiRenderer::SetBarCount(CMidiSyncObject*, std::int32_t) {}
void CScoreMidiRenderer::MoveFirstTrackEvents(CMidiSyncObject*, CMidiSyncObject*) {}
bool CScoreMidiRenderer::GetPortLevels(CMidiSyncObject*, std::uint16_t[2][32]) { return false; }
bool CScoreMidiRenderer::GetDrumLevels(CPart*, std::int32_t&, std::int32_t&) { return false; }

CScoreMidiRenderer& GetScoreMidiRenderer() {
    static CScoreMidiRenderer renderer;
    return renderer;
}

void InstallScoreMidiRenderer() {
    CScoreMidiRenderer& renderer = GetScoreMidiRenderer();
    SetService<ScoreMidiBuilderService>(&renderer);
    SetService<ScoreMidiPerformanceService>(&renderer);
    SetService<MidiRendererService>(&renderer);
}

}  // namespace ly
