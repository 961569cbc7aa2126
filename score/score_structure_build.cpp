// The grid filled from the open documents, the lists of new documents built from the edited
// grid, and the new documents' parts built from those lists.
#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/progress.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/score_structure.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Preference number of the colour of voice 0; the voice number is added to it, so voice 3 reads
// preference 1557.
constexpr std::int32_t kFirstVoiceColour = 1554;
// What every new part's bars and measures take (bar parameter 0, measure distances above and
// below, and the note space).
constexpr std::int32_t kBarSpacing = 914;
constexpr std::int32_t kMeasureDistance = 2743;
constexpr std::int32_t kNoteSpace = 457;

// Points at the structure but does not own it: the constructor of CScoreStructure4 sets it and the
// destructor clears it.
CScoreStructure4* g_liveStructure = nullptr;

// Falls back to colour 0 when there are no program settings to ask.
COLORREF VoiceColour(int voice) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetPreferenceDword(kFirstVoiceColour + voice) : 0;
}

// Appends to COLUMN an item of the open documents: its own source, one name, the row clamped
// into the grid; its id.
std::int16_t AppendOriginal(CScrStrucGrid& grid, int column, std::int16_t parent, int row, std::string name,
                            COLORREF colour = GetSysColor(COLOR_WINDOWTEXT)) {
    CScrStrucItem item;
    item.parent = parent;
    // The clamp to 0..16383 also keeps the narrowing to 16 bits from changing the value.
    item.row = std::int16_t(std::clamp(row, 0, CScrStrucGrid::kRowLimit - 1));
    item.names = {std::move(name)};
    item.colour = colour;
    // The id is known only after the append, so the own source has to be filled in through this
    // reference. It points into the column's vector and must not be kept past the next append to
    // that column.
    CScrStrucItem& added = grid.Items(column)[std::size_t(grid.AppendWithNewId(column, std::move(item)))];
    // An item that names itself as its source can be moved, merged or copied later and still lead
    // back to the same id in the reference grid.
    added.sources = {added.id};
    return added.id;
}

// The part of INDEX in SCORE, or null.
CPart* PartOf(CScore* score, int index) { return score && index >= 0 ? score->GetPart(index) : nullptr; }

// The N-th normal staff of the part, or null.
CStaff* NormalStaff(CPart* part, int n) {
    // Each link of the chain may be null, and a negative index is turned away before the grid is
    // asked, so callers can pass the -1 of a missing source straight in.
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    return grid && n >= 0 ? grid->GetNormalStaff(n) : nullptr;
}

// The ossia staves of KIND next to STAFF, nearest first.
std::vector<CStaff*> OssiaStaves(CStaff* staff, int kind) {
    // Starts at the staff's direct neighbour and walks outwards, up for the staves above and down
    // for those below. With two staves above at indexes 0 and 1 and the staff at 2, the result is
    // staff 1, then staff 0.
    std::vector<CStaff*> out;
    CSystemManager* grid = staff ? staff->GetGrid() : nullptr;
    if (!grid) return out;
    const int step = kind == CStaff::kOssiaAbove ? -1 : 1;
    for (int i = grid->IndexOfStaff(staff) + step; i >= 0 && i < grid->GetStaffCount(); i += step) {
        CStaff* next = grid->GetStaff(i);
        // The first staff of another kind ends the run, so ossia staves beyond another normal
        // staff are not collected.
        if (!next || next->GetOssiaKind() != kind) break;
        out.push_back(next);
    }
    return out;
}

// One segment of a structure part: the source staff and the part it belongs to.
struct Segment {
    ly::IScoreDocument* document = nullptr;
    CPart* part = nullptr;
    CStaff* staff = nullptr;
};

// Resolves entry N of the three parallel lists to live objects. A list that is too short counts as
// null or -1, and each failed step makes the later ones null. A non-null staff therefore implies a
// non-null part, which FillPart relies on.
Segment SegmentOf(const CScrStrucPart& q, std::size_t n) {
    Segment s;
    s.document = n < q.documents.size() ? q.documents[n] : nullptr;
    const int partIndex = n < q.partIndexes.size() ? q.partIndexes[n] : -1;
    const int staffIndex = n < q.staffIndexes.size() ? q.staffIndexes[n] : -1;
    s.part = PartOf(ScoreOfDocument(s.document), partIndex);
    s.staff = NormalStaff(s.part, staffIndex);
    return s;
}

}  // namespace

// Null for a null document, for one without an edit score, and for an edit score that is not a
// CScore.
CScore* ScoreOfDocument(ly::IScoreDocument* document) {
    return document ? dynamic_cast<CScore*>(document->GetEditScore()) : nullptr;
}

// ---------------------------------------------------------------- sources of a structure part

CScore* CScrStrucPart::FindSource(int& partIndex, int& staffIndex, int segment) const {
    // A negative segment becomes a huge number here, which is harmless because the sign is tested
    // before the number is used as an index.
    const auto n = std::size_t(segment);
    if (segment >= 0 && n < documents.size())
        if (CScore* score = ScoreOfDocument(documents[n])) {
            // The score decides success: when it is found but an index list is too short, the
            // score is still returned, with -1 for that index.
            partIndex = n < partIndexes.size() ? partIndexes[n] : -1;
            staffIndex = n < staffIndexes.size() ? staffIndexes[n] : -1;
            return score;
        }
    // Reached when the segment is out of range or has no score, as for a staff whose first stretch
    // is empty. The voices then supply the score, in list order.
    for (const CScrStrucVoice& voice : voices)
        if (CScore* score = ScoreOfDocument(voice.document)) {
            partIndex = voice.partIndex;
            staffIndex = voice.staffIndex;
            return score;
        }
    partIndex = staffIndex = -1;
    return nullptr;
}

CScore* ScoreStructureFindItem(const CScrStrucPart& part) {
    // The indexes are needed only to call FindSource; the caller gets just the score.
    int partIndex = -1, staffIndex = -1;
    return part.FindSource(partIndex, staffIndex, 0);
}

// ---------------------------------------------------------------- the builder

CScrStrucBuilder::CScrStrucBuilder(CScrStrucGrid& grid, const std::vector<ScrStrucSource>& sources) {
    // The copy must be taken after the fill and before the user edits anything. Build later looks
    // up source ids in this untouched copy, where each item still has its original parent.
    FillFromDocuments(grid, sources);
    reference_.TakeColumns(grid);
}

// Appends the boxes depth first, each child after its parent because it needs the parent's id. A
// document, its first part and that part's first staff share a row. For a document with parts of
// two staves and one staff, the staves stand at rows 0, 4 and 8, the parts at 0 and 8, and the
// next document starts at 12.
void CScrStrucBuilder::FillFromDocuments(CScrStrucGrid& grid, const std::vector<ScrStrucSource>& sources) {
    int row = 0;
    for (const ScrStrucSource& source : sources) {
        const std::int16_t documentId =
            AppendOriginal(grid, CScrStrucGrid::kDocuments, -1, row, source.title);
        // The four maps tie box ids to the real objects or indexes; Build reads them through the
        // reference grid, so they must be filled with the ids given out here.
        documentMap_[documentId] = source.document;
        CScore* score = ScoreOfDocument(source.document);
        for (int k = 0; score && k < score->GetPartCount(); ++k) {
            CPart* part = score->GetPart(k);
            CSystemManager* staves = part ? part->GetGrid() : nullptr;
            if (!staves) continue;
            const std::int16_t scorePartId =
                AppendOriginal(grid, CScrStrucGrid::kScoreParts, documentId, row, part->GetName());
            scorePartMap_[scorePartId] = k;
            const int count = staves->CountNormalStaves();
            // One mask per normal staff, bit V set when voice V is used; a mask of 5 gives boxes
            // for voices 0 and 2. At least one element is allocated, even for a part without
            // normal staves.
            std::vector<std::uint16_t> masks(std::size_t(std::max(count, 1)), 0);
            part->GetVoiceUsage(masks.data(), count);
            for (int j = 0; j < count; ++j) {
                CStaff* staff = staves->GetNormalStaff(j);
                if (!staff) continue;
                const std::int16_t partId =
                    AppendOriginal(grid, CScrStrucGrid::kParts, scorePartId, row, staff->GetName());
                staffMap_[partId] = j;
                for (int v = 0; v < 4; ++v)
                    if (masks[std::size_t(j)] & (1u << v))
                        voiceMap_[AppendOriginal(grid, CScrStrucGrid::kVoices, partId, row,
                                                 staff->GetVoiceProgramName(v), VoiceColour(v))] = v;
                // Leaves four rows for each staff, one for each voice it can have, even if fewer
                // are used.
                row += 4;
            }
        }
    }
    grid.UpdateRowCount();
}

// Uses find rather than the index operator, which would insert an entry for an unknown id and
// cannot be used on a const map.
int CScrStrucBuilder::Lookup(const std::unordered_map<int, int>& map, int id) const {
    auto it = map.find(id);
    return it == map.end() ? -1 : it->second;
}

ly::IScoreDocument* CScrStrucBuilder::DocumentOf(int documentItemId) const {
    auto it = documentMap_.find(documentItemId);
    return it == documentMap_.end() ? nullptr : it->second;
}

// Nests the four flat columns by matching parent ids in the edited grid, while everything about
// where the music comes from is read from the reference grid. A staff moved to another score thus
// lands in its new place but is still copied from its old one. The lists follow storage order,
// which is why the grid must be sorted first.
int CScrStrucBuilder::Build(const CScrStrucGrid& grid, CMyList<CScrStrucDoc>& out) const {
    using G = CScrStrucGrid;
    // The reference item of COLUMN with ID, or null (no source, or removed from the reference).
    auto reference = [this](int column, int id) -> const CScrStrucItem* {
        if (id == CScrStrucItem::kNoSource) return nullptr;
        // An id that is not in the column gives index -1, for which Item returns null.
        return reference_.Item({column, reference_.IndexOfId(column, id)});
    };
    // Climbs one column in the reference grid, so it yields the original owner even after the user
    // has regrouped the item. A null item or a missing parent gives -1, which can be passed on to
    // the next climb.
    auto parentId = [&](int column, const CScrStrucItem* item) -> int {
        const CScrStrucItem* parent = item ? reference(column - 1, item->parent) : nullptr;
        return parent ? parent->id : -1;
    };
    const auto& documents = grid.Items(G::kDocuments);
    for (std::size_t g = 0; g < documents.size(); ++g) {
        const CScrStrucItem& docItem = documents[g];
        CScrStrucDoc doc;
        // Ids in the lists are positions, unrelated to the box ids of the grid.
        doc.id = std::int32_t(g);
        // Only the first source counts here, even for a document merged from several.
        if (!docItem.sources.empty()) doc.sourceDocument = DocumentOf(docItem.sources.front());
        doc.name = docItem.DisplayName();
        for (const CScrStrucItem& spItem : grid.Items(G::kScoreParts)) {
            if (spItem.parent != docItem.id) continue;
            CScrStrucScorePart sp;
            sp.id = std::int32_t(doc.scoreParts.size());
            sp.name = spItem.DisplayName();
            // Each source adds one entry to both lists, -1 and null when there is none. Entry N
            // then means segment N everywhere, and FillPart can compare the lists by length.
            for (std::int16_t s : spItem.sources) {
                const CScrStrucItem* r = reference(G::kScoreParts, s);
                sp.partIndexes.push_back(r ? Lookup(scorePartMap_, r->id) : -1);
                sp.documents.push_back(r ? DocumentOf(r->parent) : nullptr);
            }
            for (const CScrStrucItem& partItem : grid.Items(G::kParts)) {
                if (partItem.parent != spItem.id) continue;
                CScrStrucPart part;
                part.id = std::int32_t(sp.parts.size());
                part.name = partItem.DisplayName();
                for (std::int16_t s : partItem.sources) {
                    const CScrStrucItem* r = reference(G::kParts, s);
                    // From a source staff the way to its document goes through two parents: staff
                    // to score part, then score part to document.
                    const int scorePartId = parentId(G::kParts, r);
                    const CScrStrucItem* rsp = reference(G::kScoreParts, scorePartId);
                    part.staffIndexes.push_back(r ? Lookup(staffMap_, r->id) : -1);
                    part.partIndexes.push_back(r ? Lookup(scorePartMap_, scorePartId) : -1);
                    part.documents.push_back(r && rsp ? DocumentOf(rsp->parent) : nullptr);
                }
                for (const CScrStrucItem& voiceItem : grid.Items(G::kVoices)) {
                    if (voiceItem.parent != partItem.id) continue;
                    CScrStrucVoice voice;
                    voice.index = std::int32_t(part.voices.size());
                    // A voice joined in from a later segment has no source in the first ones:
                    // it takes its first real source.
                    auto s = std::find_if(voiceItem.sources.begin(), voiceItem.sources.end(),
                                          [](std::int16_t id) { return id != CScrStrucItem::kNoSource; });
                    if (const CScrStrucItem* r =
                            s == voiceItem.sources.end() ? nullptr : reference(G::kVoices, *s)) {
                        // The same climb as for a staff, one level deeper. A failed step leaves -1
                        // or null in the fields that depend on it.
                        const int partId = parentId(G::kVoices, r);
                        const int scorePartId = parentId(G::kParts, reference(G::kParts, partId));
                        const CScrStrucItem* rsp = reference(G::kScoreParts, scorePartId);
                        voice.voiceIndex = Lookup(voiceMap_, r->id);
                        voice.staffIndex = Lookup(staffMap_, partId);
                        voice.partIndex = Lookup(scorePartMap_, scorePartId);
                        voice.document = rsp ? DocumentOf(rsp->parent) : nullptr;
                    }
                    // Added even without a source, so that the index stays the position in the
                    // list. Its voice index is then -1, which FillPart ignores.
                    part.voices.push_back(voice);
                }
                sp.parts.push_back(std::move(part));
            }
            doc.scoreParts.push_back(std::move(sp));
        }
        out.push_back(std::move(doc));
    }
    return 1;
}

// ---------------------------------------------------------------- the live structure

CScoreStructure4::CScoreStructure4() { g_liveStructure = this; }

CScoreStructure4::~CScoreStructure4() {
    // The test keeps an object that is destroyed late from clearing the pointer of one constructed
    // after it.
    if (g_liveStructure == this) g_liveStructure = nullptr;
}

CScoreStructure4* CScoreStructure4::GetLive() { return g_liveStructure; }

// The callback takes no arguments: it is expected to reach the entry through GetLive and
// GetCurrent, so the copy into the current document must come first. An empty list makes no calls
// and still returns 1.
int CScoreStructure4::CreateScores(const CMyList<CScrStrucDoc>& list,
                                   const std::function<void()>& newDocument) {
    for (const CScrStrucDoc& doc : list) {
        current_ = doc;
        if (newDocument) newDocument();
    }
    return 1;
}

int CScoreStructure4::BuildDocument(ly::IScoreDocument* document) {
    // Set before the check because the worker takes its target from this member, not from an
    // argument.
    target_ = document;
    if (!document || !ScoreOfDocument(document)) return 0;
    CProgressJob job([this](CProgressJob* j, void*) { return AddScoreParts(j); }, nullptr);
    return job.Run();
}

int CScoreStructure4::AddScoreParts(CProgressJob* job) {
    // An empty list still pushes a stage of one step, never of zero. Every PushStage needs its
    // PopStage.
    if (job) job->PushStage(std::max<int>(int(current_.scoreParts.size()), 1));
    for (const CScrStrucScorePart& part : current_.scoreParts) {
        AddScorePart(target_, part, job);
        if (job) job->Step();
    }
    if (job) job->PopStage();
    return 1;
}

// Puts an empty part into the score first, then adds one staff group per structure part, and
// finishes with the steps that need all staves in place. FillPart runs its own transaction, so the
// one here is begun only after the last of those has ended.
int CScoreStructure4::AddScorePart(ly::IScoreDocument* target, const CScrStrucScorePart& p,
                                   CProgressJob* job) {
    CScore* score = ScoreOfDocument(target);
    if (!score) return 0;
    CEditTransaction transaction(target, nullptr, target->GetIdCounter());
    auto* part = new CPart(transaction.NextObjectId());
    part->InitEmpty(score);
    score->AddPart(part);
    if (job) job->PushStage(std::max<int>(int(p.parts.size()), 1));
    for (const CScrStrucPart& q : p.parts) {
        // Maps a voice-table index of the source to its index in the new score. It stays empty
        // when no source score is found, and FillPart then sets no template.
        std::vector<int> remap;
        if (CScore* source = ScoreStructureFindItem(q))
            score->GetVoiceTable().MergeFrom(source->GetVoiceTable(), remap);
        FillPart(*part, target, q, job, remap, &p);
        part->StoreName(p.name);
        if (job) job->Step();
    }
    transaction.Begin(0);
    part->RebuildBracketing(transaction);
    if (CSystemManager* grid = part->GetGrid()) grid->RemoveLeadingItemsAllStaves(transaction);
    transaction.End();
    if (job) job->PopStage();
    return 1;
}

// Works in two passes over the segments. The first finds how many ossia staves are needed, since
// all staves are created before any music is copied; the second copies the segments one behind the
// other and trims each stretch. Sources of 8 and 12 bars go to bars 0 and 8 and end at 20.
void CScoreStructure4::FillPart(CPart& part, ly::IScoreDocument* target, const CScrStrucPart& q,
                                CProgressJob* job, const std::vector<int>& remap,
                                const CScrStrucScorePart* scorePart) {
    CSystemManager* grid = part.GetGrid();
    CScore* score = ScoreOfDocument(target);
    if (!grid || !score) return;
    CEditTransaction transaction(target, nullptr, target->GetIdCounter());
    transaction.Begin(0);
    const std::size_t segments = q.documents.size();
    std::size_t above = 0, below = 0;
    for (std::size_t n = 0; n < segments; ++n) {
        const Segment s = SegmentOf(q, n);
        // Takes the largest number of any segment: with one staff above in the first and two in
        // the second, two are made, and the outer one receives nothing from the first.
        above = std::max(above, OssiaStaves(s.staff, CStaff::kOssiaAbove).size());
        below = std::max(below, OssiaStaves(s.staff, CStaff::kOssiaBelow).size());
    }
    // The new staves at the end: ossia staves above (farthest first), the staff, those below.
    auto addStaff = [&](int kind) {
        CStaff* staff = grid->AddStaff(transaction.NextObjectId(), kind, -1);
        staff->CreateMissingMeasures(transaction);
        staff->ShowAllMeasures(transaction);
        return staff;
    };
    std::vector<CStaff*> newAbove(above), newBelow(below);
    // Staves are appended, so the farthest is made first. Slot 0 is still the nearest, as in the
    // lists of OssiaStaves, and the copying below can pair them by index.
    for (std::size_t r = above; r-- > 0;) newAbove[r] = addStaff(CStaff::kOssiaAbove);
    CStaff* staff = addStaff(CStaff::kNormal);
    for (std::size_t r = 0; r < below; ++r) newBelow[r] = addStaff(CStaff::kOssiaBelow);

    // The voices the part keeps.
    std::set<int> kept;
    // These are voice numbers of the sources, and the one set applies to every segment. Voices
    // without a source have -1 and drop out.
    for (const CScrStrucVoice& voice : q.voices)
        if (voice.voiceIndex >= 0 && voice.voiceIndex < 4) kept.insert(voice.voiceIndex);

    int bar = 0;
    bool first = true;
    std::string firstName, firstAbbreviation;
    std::int32_t firstTemplate = -1;
    if (job) job->PushStage(std::max<int>(int(segments), 1));
    for (std::size_t n = 0; n < segments; ++n) {
        const Segment s = SegmentOf(q, n);
        // BAR moves to the end of the stretch before the trimming, which needs its start.
        const int from = bar;
        if (s.staff) {
            CScore* source = s.part->GetScore();
            PasteOptions options;
            options.barPaste = 1;  // whole bars: clefs, keys and the measures' values come along
            for (std::size_t t = 0; t < remap.size() && t < std::size_t(kPasteTemplateCount); ++t)
                options.templateMap[t] = remap[t];
            // Built anew for each segment because the segments can come from different scores,
            // each with its own style numbering.
            std::vector<int> styles;
            if (source) score->GetTextStyles().MergeFrom(source->GetTextStyles(), styles);
            for (std::size_t i = 0; i < styles.size(); ++i) options.styleMap[std::int32_t(i)] = styles[i];
            CPasteAssociationsMap map;
            s.staff->CopyInto(staff, transaction, map, &options, nullptr, bar, 0, false);
            const std::vector<CStaff*> sourceAbove = OssiaStaves(s.staff, CStaff::kOssiaAbove);
            const std::vector<CStaff*> sourceBelow = OssiaStaves(s.staff, CStaff::kOssiaBelow);
            for (std::size_t r = 0; r < sourceAbove.size() && r < newAbove.size(); ++r)
                sourceAbove[r]->CopyInto(newAbove[r], transaction, map, &options, nullptr, bar, 0, false);
            for (std::size_t r = 0; r < sourceBelow.size() && r < newBelow.size(); ++r)
                sourceBelow[r]->CopyInto(newBelow[r], transaction, map, &options, nullptr, bar, 0, false);
            // The first segment that has a staff, which need not be segment 0, supplies the name,
            // abbreviation and template.
            if (first) {
                first = false;
                firstName = s.staff->GetName();
                firstAbbreviation = s.staff->GetAbbreviation();
                const std::int32_t own = s.staff->GetTemplateIndex();
                // A template index outside the map gives -1, and the template is then left unset
                // at the end.
                firstTemplate = own >= 0 && std::size_t(own) < remap.size() ? remap[std::size_t(own)] : -1;
            }
        }
        // A stretch lasts as long as its part of the joined part, so that a staff without music
        // there keeps the later stretches in time with the other staves.
        CPart* length = s.part;
        // The score part's segments are used only if they match this staff's in number; otherwise
        // entry N could describe another stretch, and the staff's own source gives the length.
        if (scorePart && scorePart->documents.size() == segments && n < scorePart->partIndexes.size())
            if (CPart* joined = PartOf(ScoreOfDocument(scorePart->documents[n]), scorePart->partIndexes[n]))
                length = joined;
        // Without any length the stretch adds no bars, except at the very start, where it counts
        // as one bar so that the grid is not left without a system.
        if (length)
            bar += length->GetSystemCount();
        else if (bar == 0)
            bar = 1;
        // Adds only the systems the copies have not already made. The first needs a call of its
        // own with width and barline; the later ones are appended at the end.
        while (grid->GetSystemCount() < bar) {
            const int count = grid->GetSystemCount();
            CSystem* made = count == 0
                                ? grid->InsertSystemAt(0, CSystem::kDefaultWidth, CBarlineChunk::kSingle)
                                : grid->InsertSystem(transaction, count, true);
            // Without this a failed insert would leave the count unchanged and the loop would
            // never end.
            if (!made) break;
        }
        // The voices the part leaves out go; a stretch without source shows nothing.
        for (int b = from; b < bar; ++b) {
            CMeasure* measure = staff->GetMeasureAt(b);
            if (!measure) continue;
            if (!s.staff) {
                // The measures stay in place and are only hidden, so the bars of this staff still
                // line up with those of the others.
                measure->SetVisible(transaction, false);
                continue;
            }
            // Whole bars were copied, so unwanted voices are removed afterwards: with voices 0 and
            // 2 kept, 1 and 3 are deleted from each bar of the stretch.
            for (int v = 0; v < 4; ++v)
                if (!kept.count(v) && measure->HasVoice(v)) measure->DeleteVoice(transaction, v);
        }
        if (job) job->Step();
    }
    if (job) job->PopStage();
    // A staff of one source takes the name the user gave it; a joined one that of its first.
    const std::string name = segments == 1 && !q.name.empty() ? q.name : firstName;
    // The abbreviation is that of the first source staff even when the user's name is used. If no
    // segment had a staff and no name applies, the new staff keeps what it has.
    if (!name.empty()) staff->SetNameAndAbbreviation(transaction, name, firstAbbreviation);
    if (firstTemplate >= 0) staff->SetTemplate(transaction, firstTemplate);
    // These calls act on the whole part and are repeated for each of its staves, with the same
    // values each time.
    part.SetStaffDistances(transaction, kBarSpacing, kMeasureDistance, kMeasureDistance);
    part.SetLineDistance(transaction, kNoteSpace);
    transaction.End();
}
