#include "symbols/guitar_chord_library.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/rcdata.h"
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

// Texts read from outside end inside their fields.
void TerminateTexts(CGuitarChunkData& record) {
    record.quality[sizeof record.quality - 1] = 0;
    record.extension[sizeof record.extension - 1] = 0;
    record.alteration[sizeof record.alteration - 1] = 0;
}

// Copies the text at AT (at most WIDTH bytes) into FIELD and moves AT past it and its terminator,
// no further than WIDTH bytes and END. False when END comes first.
bool UnpackText(const std::uint8_t*& at, const std::uint8_t* end, char* field, std::size_t width) {
    const std::size_t room = std::min<std::size_t>(width, std::size_t(end - at));
    const std::size_t length = strnlen(reinterpret_cast<const char*>(at), room);
    std::memcpy(field, at, std::min(length + 1, room));
    if (length == room && length < width) return false;  // cut off by the end
    at += std::min(length + 1, width);
    return true;
}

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

int CompareChordsForSort(const CGuitarChunkData& a, const CGuitarChunkData& b) {
    if (int c = CompareChordLabels(&a, &b)) return c;
    const bool primaryA = a.baseFret & CGuchLibrary::kPrimary, primaryB = b.baseFret & CGuchLibrary::kPrimary;
    if (primaryA != primaryB) return primaryA ? -1 : 1;
    return CompareChordDiagrams(a, b);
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
    if (count < 0) {
        // The built-in library is the last fallback.
        LoadResource();
        AfxMessageBox(kCannotLoadString, MB_OK | MB_ICONWARNING);
    }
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
            TerminateTexts(record);
            at += CGuitarChunkData::kSize;
        }
        return int(count);
    }
    // Older files keep the records that arrived whole.
    const std::size_t whole = std::min<std::size_t>(count, available / kOldRecordSize);
    records_.resize(whole);
    for (CGuitarChunkData& record : records_) {
        record.FromBytes(at + (kOldRecordSize - CGuitarChunkData::kSize));
        TerminateTexts(record);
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

int CGuchLibrary::LoadResource(unsigned id) {
    CRCDataResource resource(id);
    return LoadPacked(resource.GetData(), resource.GetSize());
}

int CGuchLibrary::LoadPacked(const std::uint8_t* data, std::size_t size) {
    records_.clear();
    if (!data || size < 4) return 0;
    // A record takes at least its two notes, three terminators and two diagram bytes.
    constexpr std::size_t kSmallestRecord = 7;
    const std::uint32_t count = ly::LoadU32LE(data);
    const std::uint8_t* at = data + 4;
    const std::uint8_t* const end = data + size;
    records_.reserve(std::min<std::size_t>(count, (size - 4) / kSmallestRecord));
    for (std::uint32_t i = 0; i < count && end - at >= std::ptrdiff_t(kSmallestRecord); ++i) {
        CGuitarChunkData record;
        record.root = *at++;
        record.bass = *at++;
        if (!UnpackText(at, end, record.quality, sizeof record.quality) ||
            !UnpackText(at, end, record.extension, sizeof record.extension) ||
            !UnpackText(at, end, record.alteration, sizeof record.alteration) || end - at < 2)
            break;
        record.size = *at++;
        record.baseFret = *at++;
        const int strings = record.GetStringCount();
        if (end - at < 2 * strings) break;
        for (int s = 0; s < strings; ++s, at += 2) record.strings[s] = ly::LoadU16LE(at);
        TerminateTexts(record);
        records_.push_back(record);
    }
    return GetCount();
}

int CGuchLibrary::SaveFile(const std::string& path) const {
    std::vector<std::uint8_t> bytes(kHeaderSize + records_.size() * CGuitarChunkData::kSize);
    std::memcpy(bytes.data(), "glib", 4);
    ly::StoreU32LE(bytes.data() + 4, kVersion);
    ly::StoreU32LE(bytes.data() + 8, std::uint32_t(records_.size()));
    std::uint8_t* at = bytes.data() + kHeaderSize;
    for (const CGuitarChunkData& record : records_) {
        record.ToBytes(at);
        at += CGuitarChunkData::kSize;
    }
    std::string error;
    if (path.empty() || !ly::MakeFoldersFor(path) ||
        !ly::AtomicWriteFile(path, std::span<const std::uint8_t>(bytes), &error))
        ly::ReportFileWriteError(path, error);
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

int CGuchLibrary::ReplaceChord(int index, const CGuitarChunkData& record) {
    if (index < 0 || index >= GetCount()) return -1;
    records_[std::size_t(index)] = record;
    return index;
}

bool CGuchLibrary::RemoveChord(int index) {
    if (index < 0 || index >= GetCount()) return false;
    records_.erase(records_.begin() + index);
    return true;
}

int CGuchLibrary::CountSameLabel(int& index) const {
    if (index < 0 || index >= GetCount()) {
        index = -1;
        return 0;
    }
    const CGuitarChunkData& given = records_[std::size_t(index)];
    int count = 0, rank = -1;
    for (int i = 0; i < GetCount(); ++i)
        if (CompareChordLabels(&records_[std::size_t(i)], &given) == 0) {
            if (i == index) rank = count;
            ++count;
        }
    index = rank;
    return count;
}

int CGuchLibrary::SetPrimary(int index) {
    if (index < 0 || index >= GetCount()) return 0;
    const CGuitarChunkData given = records_[std::size_t(index)];
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CGuitarChunkData& r = records_[std::size_t(i)];
        if (CompareChordLabels(&r, &given) != 0) continue;
        ++count;
        r.baseFret = std::uint8_t(i == index ? r.baseFret | kPrimary : r.baseFret & ~kPrimary);
    }
    return count;
}

void CGuchLibrary::Sort() {
    std::sort(records_.begin(), records_.end(), [](const CGuitarChunkData& a, const CGuitarChunkData& b) {
        return CompareChordsForSort(a, b) < 0;
    });
}
