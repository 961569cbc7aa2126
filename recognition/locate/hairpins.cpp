// Hairpins: two straight edges meeting at a point, between staves.
#include "recognition/locate/span_recognizer.h"

bool CSpanRecognizer::TraceHairpin1(const RECT& /*seed*/) { return false; }
bool CSpanRecognizer::TraceHairpin2(const RECT& /*seed*/) { return false; }
bool CArcheInfo::IsWedgeEmpty(const CStaveParams& /*params*/) const { return false; }
bool CArcheInfo::AssignHairpinStave(const CStaveParams& /*params*/, int /*stave*/, int /*count*/) {
    return false;
}
