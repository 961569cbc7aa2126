#include "symbols/guitar_chord_library.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "symbols/guitar_chord.h"

namespace {

// Library files hold a few thousand records; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 16u << 20;

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Natural before sharp before flat; then by the whole byte.
int CompareNote(std::uint8_t a, std::uint8_t b) {
    const int accidentalA = a & 0xC0, accidentalB = b & 0xC0;
    if (accidentalA != accidentalB) return accidentalA < accidentalB ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : std::uint8_t(a[i]);
        const int cb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : std::uint8_t(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int CompareChordLabels(const CGuitarChunkData* a, const CGuitarChunkData* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    if (int c = CompareNote(a->root, b->root)) return c;
    const std::string qa = NormalizeChordQuality(Field(a->quality, sizeof a->quality), true);
    const std::string qb = NormalizeChordQuality(Field(b->quality, sizeof b->quality), true);
    if (int c = Sign(qa.compare(qb))) return c;
    const std::string ea = Field(a->extension, sizeof a->extension);
    const std::string eb = Field(b->extension, sizeof b->extension);
    if (int c = Sign(ea.compare(eb))) return c;
    if (int c = CompareIgnoringCase(Field(a->alteration, sizeof a->alteration),
                                    Field(b->alteration, sizeof b->alteration)))
        return c;
    return CompareNote(a->bass, b->bass);
}

int CompareChordDiagrams(const CGuitarChunkData& a, const CGuitarChunkData& b) {
    if (int c = Sign((a.baseFret & 0x0F) - (b.baseFret & 0x0F))) return c;
    if (int c = Sign(a.GetStringCount() - b.GetStringCount())) return c;
    if (int c = Sign(a.GetLineCount() - b.GetLineCount())) return c;
    for (int i = 0; i < a.GetStringCount(); ++i)
        if (a.strings[i] != b.strings[i]) return a.strings[i] < b.strings[i] ? -1 : 1;
    return 0;
}

int CGuchLibrary::Load() {
    if (LoadFile(ly::FindDataFile(kUserFile)) >= 0) return GetCount();
    return LoadFactory();
}

int CGuchLibrary::LoadFactory() {
    const int count = LoadFile(ly::FindDataFile(kFactoryFile));
    if (count < 0) AfxMessageBox(kCannotLoadString, MB_OK | MB_ICONWARNING);
    return count;
}

int CGuchLibrary::LoadFile(const std::string& path) {
    if (path.empty()) return -1;
    std::optional<std::vector<std::uint8_t>> bytes = ly::ReadFileBytes(path, kMaxFileSize);
    if (!bytes) return -1;
    return LoadBytes(bytes->data(), bytes->size());
}

int CGuchLibrary::LoadBytes(const std::uint8_t* data, std::size_t size) {
    if (!data || size < kHeaderSize) return -1;
    const std::uint32_t version = ly::LoadU32LE(data + 4);
    if (std::memcmp(data, "glib", 4) != 0 || version > kVersion) {
        AfxMessageBox(kUnsupportedString, MB_OK | MB_ICONWARNING);
        LoadResource();
        return -1;
    }
    const std::uint32_t count = ly::LoadU32LE(data + 8);
    const std::uint8_t* at = data + kHeaderSize;
    const std::size_t available = size - kHeaderSize;
    records_.clear();
    if (version == kVersion) {
        // All records arrive, or none are kept.
        if (available / CGuitarChunkData::kSize < count) return 0;
        records_.resize(count);
        for (CGuitarChunkData& record : records_) {
            record.FromBytes(at);
            at += CGuitarChunkData::kSize;
        }
        return int(count);
    }
    // Older files keep the records that arrived whole.
    const std::size_t whole = std::min<std::size_t>(count, available / kOldRecordSize);
    records_.resize(whole);
    for (CGuitarChunkData& record : records_) {
        record.FromBytes(at + (kOldRecordSize - CGuitarChunkData::kSize));
        at += kOldRecordSize;
    }
    if (version <= 1) {
        // Finger and barre markers of these versions count their fret from one further off.
        for (CGuitarChunkData& record : records_)
            for (int i = 0; i < record.GetStringCount(); ++i) {
                std::uint16_t& e = record.strings[i];
                if ((e & CGuitarChunkData::kBarreStart) && (e & CGuitarChunkData::kBarreFretMask))
                    e = std::uint16_t(e - 0x0100);
            }
    }
    return int(whole);
}

int CGuchLibrary::LoadResource() {
    records_.clear();
    return 0;
}

int CGuchLibrary::GetChord(int index, CGuitarChordChunk& chord) const {
    if (index < 0 || index >= GetCount()) return -1;
    chord.SetRecord(records_[std::size_t(index)]);
    return index;
}

int CGuchLibrary::FindChord(const CGuitarChordChunk* chord, int start) const {
    if (!chord) return -1;
    for (int i = std::max(start, 0); i < GetCount(); ++i)
        if (CompareChordLabels(&records_[std::size_t(i)], &chord->GetRecord()) == 0) return i;
    return -1;
}

int CGuchLibrary::FindSimilarChord(const CGuitarChordChunk* chord) const {
    if (!chord) return -1;
    for (int i = 0; i < GetCount(); ++i) {
        const CGuitarChunkData& r = records_[std::size_t(i)];
        if (CompareChordLabels(&r, &chord->GetRecord()) == 0 &&
            CompareChordDiagrams(r, chord->GetRecord()) == 0)
            return i;
    }
    return -1;
}

int CGuchLibrary::AddChord(const CGuitarChunkData& record) {
    records_.push_back(record);
    return GetCount() - 1;
}
