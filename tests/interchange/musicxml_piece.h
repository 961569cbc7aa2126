#pragma once
// A laid-out score built in memory for the export tests (MusicXML, NIFF), and its MusicXML
// document text with the line breaks and indentation taken out.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interchange/musicxml/musicxml_exporter.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "score/measure.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace xmlpiece {

// TEXT without the line breaks and the tabs that indent its elements.
inline std::string Compact(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\t')) ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The measure element numbered NUMBER of a compacted document, empty when there is none.
inline std::string MeasureText(const std::string& xml, int number) {
    const std::string open = "<measure number=\"" + std::to_string(number) + "\"";
    const std::size_t from = xml.find(open);
    if (from == std::string::npos) return {};
    const std::size_t to = xml.find("</measure>", from);
    return xml.substr(from, to + 10 - from);
}

// Counts the places where NEEDLE stands in TEXT.
inline int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Steps of a treble staff: 0 the bottom line (E4).
constexpr std::int32_t Step(int step) { return 0x88000 + step; }

// Opens a partwise document of one part named NAME down to its first measure, for tests that fill
// the measure by hand; three EndElement calls close it.
inline void OpenOneMeasureDocument(CXmlWriter& w, const char* name) {
    w.WriteProlog(false);
    w.WriteDoctype(
        "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    w.BeginElement("score-partwise", false, false);
    w.BeginElement("part-list", false, false);
    w.BeginElement("score-part", false, true);
    w.WriteAttribute("id", "P1");
    w.CloseStartTag();
    w.WriteTextElement("part-name", name);
    w.EndElement();
    w.EndElement();
    w.BeginElement("part", false, true);
    w.WriteAttribute("id", "P1");
    w.CloseStartTag();
    w.BeginElement("measure", false, true);
    w.WriteAttribute("number", "1");
    w.CloseStartTag();
}

struct Piece : layouttest::LaidOut {
    Piece(int staves, int bars) : LaidOut(staves, bars) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        // Only what a test turns on is written.
        SetOption(1792, 0);
        SetOption(1793, 0);
        SetOption(1794, 0);
        SetOption(1795, 0);
    }
    // The export preference ID of the score's settings := VALUE.
    void SetOption(std::int32_t id, std::int32_t value) {
        CPropertySet* set = doc.settings.GetPreferenceSet();
        if (auto* item = dynamic_cast<CPropertyItem_int*>(set->Find(id))) {
            item->SetValue(value);
            return;
        }
        auto item = std::make_unique<CPropertyItem_int>();
        item->SetId(id);
        item->SetDefault(value);
        item->SetValue(value);
        set->Insert(std::move(item));
    }
    CMeasure* M(int staff, int bar) const { return Bar(bar)->GetMeasure(staff); }
    CVerticalEventChunk* Slice(CMeasure* m, std::int32_t position, bool grace = false) {
        auto* v = new CVerticalEventChunk(++doc.counter);
        v->SetPosition(position);
        v->SetGrace(grace);
        v->AttachToMeasure(m);
        return v;
    }
    CStemChunk* Chord(CVerticalEventChunk* v, int type, std::vector<std::int32_t> steps, int dots = 0,
                      int voice = -1) {
        auto* c = new CStemChunk(++doc.counter, type, dots);
        if (voice >= 0) c->SetSlotIndex(voice);
        c->AttachToSlice(v);
        for (std::int32_t step : steps) c->CreateNote(++doc.counter, step);
        return c;
    }
    CRestChunk* Rest(CVerticalEventChunk* v, int type, int dots = 0, int voice = -1) {
        auto* r = new CRestChunk(++doc.counter, type, dots);
        if (voice >= 0) r->SetSlotIndex(voice);
        r->AttachToSlice(v);
        return r;
    }
    // A tuplet over the slices of one measure between two positions.
    CTupletChunkData* Tuplet(CMeasure* m, std::int32_t start, std::int32_t end) {
        direct.Begin(0);
        CTupletChunkData* tuplet = CreateTuplet(direct, m, start, m, end);
        direct.End();
        if (tuplet) tuplet->RebuildPieces();
        return tuplet;
    }
    CKeySignatureChunk* Key(int staff, int bar, int count, int kind) {
        auto* key = new CKeySignatureChunk(++doc.counter);
        key->AddMeasure(M(staff, bar));
        key->Set(count, kind, false);
        Staff(staff)->RelinkKeySignatures();
        return key;
    }
    // Clefs, keys and pitches brought up to date, then the whole document, compacted.
    std::string Xml(bool laidOut = false) {
        Refresh();
        if (laidOut) score.Paginate(nullptr);
        return Compact(Raw());
    }
    std::string Raw() {
        CMusicXmlExporter exporter(&score, "");
        return exporter.BuildDocument(0);
    }
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    CEditTransaction direct{&doc, nullptr, &doc.counter};

    void Refresh() {
        grid->RelinkAllStaves();
        for (int s = 0; s < grid->GetStaffCount(); ++s)
            for (int b = 0; b < grid->GetSystemCount(); ++b) {
                CMeasure* m = M(s, b);
                if (!m) continue;
                m->ApplyClefAndKey();
                for (CMeasureChunk* chunk : m->GetChunks())
                    if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                        for (int v = 0; v < 4; ++v)
                            if (auto* stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v)))
                                for (CNoteChunk* head : stem->GetNotes()) {
                                    head->RefreshDiatonicIndex();
                                    head->RefreshKeyAlteration();
                                }
            }
    }
};

}  // namespace xmlpiece
