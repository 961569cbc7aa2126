// Triplet marks: brackets around a 3, slur-shaped marks with a 3, three-stem beams.
#include "recognition/builder/score_builder.h"
#include "recognition/locate/span_recognizer.h"

int CSpanRecognizer::FindDigitThree(RECT* /*rect*/, int /*side*/, const CStaveParams* /*params*/,
                                    bool /*widen*/) {
    return 0;
}
void CSpanRecognizer::TraceTupletBracket(const RECT& /*seed*/) {}
bool CSpanRecognizer::TraceArcTuplet(const CArcheInfo& /*arc*/) { return false; }
void CSpanRecognizer::CompleteTuplets() {}
void CSpanRecognizer::FindBeamTuplets() {}
bool CSpanRecognizer::IsInCompleteTuplet(const RECT& /*rect*/) const { return false; }
void CSpanRecognizer::EmitTuplets(CScoreBuilder& /*builder*/, int /*slot*/) {}

bool CTriplet::IsComplete() const { return false; }
void CTriplet::SetLeftHalf(const RECT& rect) { leftHalf = rect; }
void CTriplet::SetRightHalf(const RECT& rect) { rightHalf = rect; }
RECT CTriplet::GapBox(int /*width*/) const { return RECT{}; }
bool CTriplet::MergeHalf(CTriplet& /*other*/, const CStaveParams& /*params*/) { return false; }
void CTriplet::Emit(CScoreBuilder& /*builder*/, int /*slot*/) const {}
