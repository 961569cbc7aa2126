// The documents built from an edited score structure.
#include "score/score_structure.h"

CScore* ScoreOfDocument(ly::IScoreDocument*) { return nullptr; }
CScore* CScrStrucPart::FindSource(int& partIndex, int& staffIndex, int) const {
    partIndex = staffIndex = -1;
    return nullptr;
}
CScore* ScoreStructureFindItem(const CScrStrucPart& part) {
    int p = -1, s = -1;
    return part.FindSource(p, s, 0);
}
CScrStrucBuilder::CScrStrucBuilder(CScrStrucGrid& grid, const std::vector<ScrStrucSource>& sources) {
    FillFromDocuments(grid, sources);
    reference_.TakeColumns(grid);
}
void CScrStrucBuilder::FillFromDocuments(CScrStrucGrid&, const std::vector<ScrStrucSource>&) {}
int CScrStrucBuilder::Build(const CScrStrucGrid&, CMyList<CScrStrucDoc>&) const { return 1; }
int CScrStrucBuilder::Lookup(const std::unordered_map<int, int>&, int) const { return -1; }
ly::IScoreDocument* CScrStrucBuilder::DocumentOf(int) const { return nullptr; }
CScoreStructure4::CScoreStructure4() {}
CScoreStructure4::~CScoreStructure4() {}
CScoreStructure4* CScoreStructure4::GetLive() { return nullptr; }
int CScoreStructure4::CreateScores(const CMyList<CScrStrucDoc>&, const std::function<void()>&) { return 1; }
int CScoreStructure4::BuildDocument(ly::IScoreDocument*) { return 0; }
int CScoreStructure4::AddScoreParts(CProgressJob*) { return 1; }
int CScoreStructure4::AddScorePart(ly::IScoreDocument*, const CScrStrucScorePart&, CProgressJob*) { return 1; }
void CScoreStructure4::FillPart(CPart&, ly::IScoreDocument*, const CScrStrucPart&, CProgressJob*,
                                const std::vector<int>&) {}
