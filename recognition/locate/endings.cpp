// First- and second-time brackets above a stave.
#include "recognition/builder/score_builder.h"
#include "recognition/locate/span_recognizer.h"

void CSpanRecognizer::TraceEnding(const RECT& /*seed*/) {}
int CSpanRecognizer::MeanLineThickness(int /*x1*/, int /*y*/, int /*x2*/,
                                       const CStaveParams& /*params*/) const {
    return 0;
}
bool CSpanRecognizer::IsEndingCovered(const RECT& /*rect*/) const { return false; }
void CSpanRecognizer::EmitEndings(CScoreBuilder& /*builder*/, int /*slot*/) {}
