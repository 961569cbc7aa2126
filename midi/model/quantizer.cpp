#include "midi/model/quantizer.h"

void CMidiQuantizer::Init() {
    m_nMode = kJustify;
    m_nTolerance = 0;
    m_bTuplets = false;
    m_bSelectedOnly = false;
    m_pTransaction = nullptr;
}
