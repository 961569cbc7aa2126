// The settings block of a score file: a document's settings read at the file versions whose
// layouts differ; what was read writes and reads back to the same bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "operations/properties.h"
#include "platform/profile.h"
#include "records/recordstream.h"

namespace {

// One item of every kind, in both sets, none read from the profile.
struct Owner : IPropertiesOwner {
    // Items belong to the set opened last, so the order of these calls matters: 8257 is later
    // asked for as a preference, 5 as a setting.
    Owner() {
        NewPreferenceSet();
        AddBoolItem(8257, false, true);
        AddIntItem(8240, false, 1);
        AddDwordItem(8193, false, 0);
        AddDoubleItem(8300, false, 2.75);
        AddStringItem(8256, false, "Times New Roman");
        AddFontItem(8192, false, GetDefaultFont());
        AddCommandItem(8292, 33212);
        NewSettingSet();
        AddIntItem(5, false, -1);
        AddStringItem(6, false, "");
    }
};

// The bytes carry no file header, so whoever reads them back must set the version itself.
std::vector<std::uint8_t> Written(const Owner& owner) {
    RecordWriter writer;
    owner.WriteProperties(writer);
    return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::uint16_t kVersions[] = {512, 525, 526, 527, 528, 530};
    // The first byte picks the version and the rest is the block: 7 % 6 is 1, which gives 525.
    const std::uint16_t version = kVersions[data[0] % std::size(kVersions)];
    Owner owner;
    RecordReader reader(std::vector<std::uint8_t>(data + 1, data + size), nullptr);
    reader.SetHeader(kFileMagic, version);
    owner.ReadProperties(reader);
    // A damaged block may end in an error; it only must not move the position beyond its end.
    lyfuzz::Check(reader.GetPosition() <= reader.GetSize(), "read past the block");

    const std::vector<std::uint8_t> first = Written(owner);
    Owner copy;
    RecordReader back(first, nullptr);
    // Whatever version the input was read at, the written block is read as 530, so settings from
    // an older layout must survive the change of layout too.
    back.SetHeader(kFileMagic, 530);
    copy.ReadProperties(back);
    // Bytes left over would mean that writer and reader disagree about the layout.
    lyfuzz::Check(!back.HasError() && back.GetPosition() == back.GetSize(),
                  "written block does not read whole");
    // Equal bytes alone are not enough: an item that is never written would leave both blocks
    // alike while the copy held its default. The comparisons by value below catch that.
    lyfuzz::Check(Written(copy) == first, "settings change through the file");
    // Every value read from the block survives writing it.
    lyfuzz::Check(copy.GetPreferenceBool(8257) == owner.GetPreferenceBool(8257), "bool changed");
    lyfuzz::Check(copy.GetPreferenceInt(8240) == owner.GetPreferenceInt(8240), "int changed");
    lyfuzz::Check(copy.GetPreferenceDword(8193) == owner.GetPreferenceDword(8193), "dword changed");
    // A NaN is unequal to itself, so this also fails if reading lets one through.
    lyfuzz::Check(copy.GetPreferenceDouble(8300) == owner.GetPreferenceDouble(8300), "double changed");
    lyfuzz::Check(copy.GetPreferenceString(8256) == owner.GetPreferenceString(8256), "string changed");
    lyfuzz::Check(copy.GetSettingInt(5) == owner.GetSettingInt(5), "setting changed");
    lyfuzz::Check(copy.GetSettingString(6) == owner.GetSettingString(6), "setting text changed");
    const LOGFONT a = owner.GetPreferenceFont(8192), b = copy.GetPreferenceFont(8192);
    // Compares the whole structure, including what follows the end of the face name.
    lyfuzz::Check(std::memcmp(&a, &b, sizeof a) == 0, "font changed");
    return 0;
}
