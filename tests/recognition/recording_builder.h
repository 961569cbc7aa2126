#pragma once
// A score builder that records the cursor seeks and the emitters the localisation managers call,
// instead of making score objects (the arpeggio emitter and the cursor walk stay real).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "recognition/builder/score_builder.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "symbols/rest.h"

namespace lytest {

// The document the page score belongs to, made before the builder and gone after it.
struct RecordingDocument {
    ly::CountingScoreDocument document;
};

class RecordingBuilder : private RecordingDocument, public CScoreBuilder {
public:
    RecordingBuilder() : CScoreBuilder(NewScore(document)) {}

    bool SeekMeasure(int slot, int n) override {
        seeks.push_back(n);
        if (failingSeeks.count(n)) return false;
        return realSeeks ? CScoreBuilder::SeekMeasure(slot, n) : true;
    }
    CClefChunk* AddClef(int, const RECT& rect, int word) override {
        Record("clef", rect, word, 0);
        return nullptr;
    }
    CKeySignatureChunk* AddKeySignature(int, const RECT& rect, int count, int kind) override {
        Record("key", rect, count, kind);
        return nullptr;
    }
    CTimeSignatureChunk* AddTimeSignature(int, const RECT& rect, int first, int second) override {
        Record("time", rect, first, second);
        return nullptr;
    }
    bool AddMultiMeasureRest(int, const RECT& rect, std::int32_t count) override {
        Record("rests", rect, count, 0);
        return false;
    }
    CRestChunk* AddRest(int, std::int32_t x, int type, int dots, const RECT& rect) override {
        Record("rest", RECT{x, rect.top, rect.right, rect.bottom}, type, dots);
        rests.push_back(std::make_unique<CRestChunk>(0, type, dots));
        return rests.back().get();
    }
    CPedalChunk* AddPedal(int, const RECT& rect, int kind) override {
        Record("pedal", rect, kind, 0);
        return nullptr;
    }
    CDynaSymbolChunk* AddDynamic(int, const RECT& rect, int kind) override {
        Record("dynamic", rect, kind, 0);
        return nullptr;
    }
    CStemChunk* AddGraceNote(int, const RECT& rect, std::int32_t step) override {
        Record("grace", rect, step, 0);
        return nullptr;
    }
    CGuitarChordChunk* AddGuitarChord(int, const RECT& rect, const CGuitarChunkData&, bool match,
                                      const char*) override {
        Record("chord", rect, match, 0);
        return nullptr;
    }
    CJumpChunk* AddJump(int, const RECT& rect, int kind) override {
        Record("jump", rect, kind, 0);
        return nullptr;
    }
    CArpeggioChunk* AddArpeggio(int slot, CVerticalEventChunk* slice, const RECT& rect,
                                CArpeggioChunk* previous) override {
        Record("arpeggio", rect, GetCursorMeasureNumber(slot), 0);
        arpeggioPrevious.push_back(previous);
        CArpeggioChunk* made = CScoreBuilder::AddArpeggio(slot, slice, rect, previous);
        arpeggiosMade.push_back(made);
        return made;
    }

    // One call: "name left a b" (a, b the emitter's values).
    void Record(const char* name, const RECT& rect, int a, int b) {
        calls.push_back(std::string(name) + " " + std::to_string(rect.left) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    // The names of the calls in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::string& c : calls) names.push_back(c.substr(0, c.find(' ')));
        return names;
    }

    std::vector<int> seeks;
    std::set<int> failingSeeks;
    bool realSeeks = false;
    std::vector<std::string> calls;
    std::vector<CArpeggioChunk*> arpeggioPrevious, arpeggiosMade;
    // The rests emitted, each a chunk of its own.
    std::vector<std::unique_ptr<CRestChunk>> rests;

private:
    static std::unique_ptr<CScore> NewScore(ly::CountingScoreDocument& document) {
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        return score;
    }
};

}  // namespace lytest
