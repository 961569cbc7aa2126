#pragma once
// "MIDI To ENF": the options of turning a MIDI document into notation: grids, quantising mode,
// length rounding, voices and bars per system. It changes nothing in the model. The caller
// constructs it with the document, runs it and, after OK, reads the grid ticks and the fields.
#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

class CMidi;

class CMidi2ScoreDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 178;
    // Entries of the two grid lists.
    static constexpr int kGrid128th = 0;
    static constexpr int kGrid16th = 6;
    static constexpr int kGridCount = 10;

    CMidi2ScoreDialog(CMidi* midi, CWnd* parent = nullptr);

    int m_bSmoothVoices = 1;
    int m_bByChannel = 0;
    int m_bTuplets = 0;
    int m_bDivideByBeats = 1;
    int m_bNoQuantization = 0;
    int m_nNoteOnGrid = -1;
    int m_nDurationGrid = -1;
    // 0..3 for 1..4 voices.
    int m_nMaxVoices = -1;
    // 0: note starts and ends to their grids; 1: starts and lengths.
    int m_nQuantizeMode = -1;
    // 0 shorten, 1 lengthen, 2 justify.
    int m_nLengthMode = 2;
    // 0 "Auto", else that many bars.
    int m_nMeasuresPerSystem = -1;
    int m_nSystemsPerPage = -1;
    // Numbers 1..n listed after "Auto" in the systems-per-page list.
    int m_nSystemsPerPageEntries = 0;

    std::int32_t NoteOnGridTicks() const { return GridTicks(m_nNoteOnGrid); }
    std::int32_t DurationGridTicks() const { return GridTicks(m_nDurationGrid); }
    // Ticks of a grid of the two grid lists (an unknown index counts as "1/128"), at MIDI's
    // ticks per quarter (120 without a document).
    std::int32_t GridTicks(int index) const { return GridTicks(m_pMidi, index); }
    static std::int32_t GridTicks(const CMidi* midi, int index);
    static bool IsTripletGrid(int index) { return index == 5 || index == 7 || index == 9; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnNone();
    void OnQuantizeMode();
    void OnLengthMode();
    // The two grids keep each other in step: each may move the other and run its handler.
    void OnNoteOnGrid();
    void OnDurationGrid();

private:
    void FillLists();
    void ShowGrids();
    void Enable(int id, bool enable);

    CMidi* m_pMidi;
};
