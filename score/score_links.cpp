// The score's link to its MIDI peer, the page images of its parts, and a score filled from another
// program's file.
#include "operations/edit_transaction.h"
#include "score/interchange_seams.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"

void CScore::LinkMidi(CMidiSyncObject* midi, bool setPeer) {
    if (midi == GetPeer()) return;
    if (!midi) {
        if (setPeer) SetPeer(nullptr);
        return;
    }
    ly::IScoreMidiLink* link = ly::GetService<ly::ScoreMidiLinkService>();
    // The MIDI side takes the link as it builds its tree; it builds only for a score that is not
    // yet its peer, so the score does not link first when the MIDI model is there.
    if (link)
        link->LinkScore(midi, this);
    else if (setPeer)
        SetPeer(midi);
}

void CScore::CopyPortVolumesTo(CMidiSyncObject* midi) const {
    ly::IScoreMidiLink* link = ly::GetService<ly::ScoreMidiLinkService>();
    if (!midi || !link) return;
    for (int port = 0; port < kPorts; ++port)
        link->SetPortLevels(midi, port, portLevels_[0][port], portLevels_[1][port]);
}

bool CScore::CheckAllPageImages() const {
    for (const CPart* part : parts_)
        if (part && !part->GetPageImages().AllPageImagesLoaded()) return false;
    return true;
}

void CScore::RefreshPageBitmaps(std::vector<PageImageEntry>& list) const {
    for (const CPart* part : parts_)
        if (part) part->GetPageImages().ListPageImages(part->GetPartIndex(), part->GetPageCount(), list);
}

bool CScore::SetPartPageImage(int partIndex, int pageIndex, const std::string& path, std::int32_t pageNumber,
                              const std::string& folder) {
    CPart* part = GetPart(partIndex);
    return part && part->GetPageImages().AddPageImage(pageIndex, path, pageNumber, folder);
}

bool CScore::ImportFile(ly::IScoreDocument* document, const std::string& path) {
    document_ = document;
    std::uint32_t* counter = GetIdCounter();
    CEditTransaction transaction(document, nullptr, counter ? counter : &ownIdCounter_);
    transaction.SetTargetScore(this);
    ly::IScoreImporter* importer = ly::GetService<ly::ScoreImporterService>();
    const bool imported = importer && importer->Import(transaction, *this, path);
    MeasureTextsWithScreenDC();
    if (imported) {
        Paginate(nullptr);
        Paginate(nullptr);
    }
    return imported;
}
