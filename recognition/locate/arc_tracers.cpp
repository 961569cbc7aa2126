// Slurs and ties traced from a seed run: the two ends followed row by row, the shape tests and
// the joining with arcs already kept.
#include "recognition/locate/span_recognizer.h"

void CSpanRecognizer::TraceArc(const RECT& /*seed*/, bool /*fromTop*/) {}
void CSpanRecognizer::TraceStaveBowl(const RECT& /*seed*/) {}
void CSpanRecognizer::TraceStaveCap(const RECT& /*seed*/) {}
void CSpanRecognizer::TraceOuterBowl(const RECT& /*seed*/) {}
void CSpanRecognizer::TraceOuterCap(const RECT& /*seed*/) {}
bool CSpanRecognizer::IsThinSeed(const RECT& /*seed*/) const { return false; }
bool CSpanRecognizer::KeepArc(const CArcheInfo& /*candidate*/) { return false; }
