#pragma once
// "MIDI To ENF": the options of turning a MIDI document into notation: grids, quantising mode,
// length rounding, voices and bars per system. It changes nothing in the model.
#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

class CMidi;

class CMidi2ScoreDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 178;

    CMidi2ScoreDialog(CMidi* midi, CWnd* parent = nullptr);

    int m_bSmoothVoices = 1;
    int m_bByChannel = 0;
    int m_bTuplets = 0;
    int m_bDivideByBeats = 1;
    int m_bNoQuantization = 0;
    int m_nNoteOnGrid = -1;
    int m_nDurationGrid = -1;
    int m_nMaxVoices = -1;
    int m_nQuantizeMode = -1;
    int m_nLengthMode = 2;
    int m_nMeasuresPerSystem = -1;
    int m_nSystemsPerPage = -1;
    int m_nSystemsPerPageEntries = 0;

    std::int32_t NoteOnGridTicks() const { return GridTicks(m_nNoteOnGrid); }
    std::int32_t DurationGridTicks() const { return GridTicks(m_nDurationGrid); }
    // Ticks of a grid of the two grid lists.
    std::int32_t GridTicks(int index) const;

private:
    CMidi* m_pMidi;
};
