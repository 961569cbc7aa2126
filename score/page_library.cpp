/*
 * Keeps a list of page templates in memory and moves it to and from a byte image: version text, a
 * one-byte count, then the templates in list order. Loading by path reads the file and hands its
 * bytes to LoadFromBytes, while saving writes what ToBytes builds. An unreadable file or a
 * different version text brings the built-in templates instead.
 */
#include "score/page_library.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "platform/datafiles.h"
#include "platform/files.h"
#include "records/recordstream.h"

std::string PageLayoutLibrary::GetLoadPath() { return ly::FindDataFile(kFileName); }

std::string PageLayoutLibrary::GetSavePath() { return ly::UserDataFilePath(kFileName); }

void PageLayoutLibrary::LoadPageLibrary() { LoadPageLibrary(GetLoadPath()); }

void PageLayoutLibrary::LoadPageLibrary(const std::string& path) {
    RecordReader reader(path, nullptr);
    if (path.empty() || !reader.LoadFile()) {
        ResetToBuiltIns();
        return;
    }
    LoadFromBytes(std::vector<std::uint8_t>(reader.GetData(), reader.GetData() + reader.GetSize()));
}

void PageLayoutLibrary::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    RecordReader reader(bytes, nullptr);
    std::vector<std::uint8_t> version;
    reader.ReadBytes(version);
    const std::size_t versionLength = std::strlen(kVersionText);
    // The lengths are compared first because std::equal runs for version.size() bytes and would
    // read past a shorter kVersionText.
    if (reader.HasError() || version.size() != versionLength ||
        !std::equal(version.begin(), version.end(), kVersionText)) {
        ResetToBuiltIns();
        return;
    }
    // A count of 0 leaves the library empty; the built-ins do not come back.
    layouts_.clear();
    const int count = reader.ReadU8();
    // A damaged or short file keeps the whole layouts read before the damage.
    for (int i = 0; i < count && !reader.HasError(); ++i) {
        PageTemplate layout;
        layout.Read(reader, false);
        // The error shows only after Read, so a half-read template is dropped here: with a count
        // of 5 and damage in the third, two stay.
        if (!reader.HasError()) layouts_.push_back(std::move(layout));
    }
}

std::vector<std::uint8_t> PageLayoutLibrary::ToBytes() const {
    RecordWriter writer;
    writer.WriteBytes(kVersionText, std::strlen(kVersionText));
    // Layouts beyond kMaxLayouts stay in memory but are not written.
    const std::size_t count = std::min(layouts_.size(), kMaxLayouts);
    writer.WriteBE(std::uint32_t(count), 1);
    for (std::size_t i = 0; i < count; ++i) layouts_[i].Write(writer);
    return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

bool PageLayoutLibrary::SavePageLibrary() const { return SavePageLibrary(GetSavePath()); }

bool PageLayoutLibrary::SavePageLibrary(const std::string& path) const {
    if (path.empty() || !ly::MakeFoldersFor(path)) return false;
    const std::vector<std::uint8_t> bytes = ToBytes();
    return ly::AtomicWriteFile(path, std::span<const std::uint8_t>(bytes));
}

void PageLayoutLibrary::ResetToBuiltIns() {
    layouts_.clear();
    for (int row = 0; row < ly::kDefaultTemplateRows; ++row) {
        PageTemplate layout;
        layout.SetDefaults();
        layout.SetFromTable(row);
        layouts_.push_back(std::move(layout));
    }
}

const PageTemplate* PageLayoutLibrary::FindByDisplayName(const std::string& text) const {
    // The first match wins. The pointer goes into layouts_, so adding, removing or reloading can
    // invalidate it.
    for (const PageTemplate& layout : layouts_)
        if (layout.GetDescription() == text) return &layout;
    return nullptr;
}

PageTemplate* PageLayoutLibrary::FindByDisplayName(const std::string& text) {
    return const_cast<PageTemplate*>(std::as_const(*this).FindByDisplayName(text));
}

void PageLayoutLibrary::RemoveEqual(const PageTemplate& layout) {
    std::erase_if(layouts_, [&](const PageTemplate& t) { return t.Equals(layout); });
}

// Equal layouts are not looked for here; calling RemoveEqual first avoids duplicates and may free
// a place.
bool PageLayoutLibrary::Add(const PageTemplate& layout) {
    if (IsFull()) return false;
    layouts_.push_back(layout);
    return true;
}
