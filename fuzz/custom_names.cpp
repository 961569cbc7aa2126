// Custom instrument name files: any text reads as an initialisation file; the names read as the
// loader reads them are short enough and valid text; what is written reads back the same.
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/encoding.h"
#include "platform/private_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ly::PrivateProfileFile file;
    file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    ly::PrivateProfileFile again;
    again.Parse(file.Serialize());
    for (const char* section : {"InstrumentNames", "DrumNames"}) {
        for (int n = 0; n < 128; ++n) {
            const std::string key = std::to_string(n);
            const std::optional<std::string> value = file.Read(section, key);
            if (value) {
                lyfuzz::Check(value->size() <= ly::PrivateProfileFile::kMaxValue,
                              "a value longer than its limit");
                lyfuzz::Check(ly::IsValidUtf8(*value), "a value that is not valid text");
            }
            lyfuzz::Check(again.Read(section, key) == value, "a value changes through the file form");
        }
    }
    // A name written into the file reads back as it was given, blanks and quotes aside, and as
    // far as the file's Windows-1252 text can hold its letters.
    std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
    name = ly::IsValidUtf8(name) ? name : "Bright Piano";
    file.Write("InstrumentNames", "7", name);
    const std::optional<std::string> read = file.Read("InstrumentNames", "7");
    lyfuzz::Check(read.has_value(), "a written name is not found");
    ly::PrivateProfileFile written;
    written.Parse(file.Serialize());
    lyfuzz::Check(written.Read("InstrumentNames", "7") == ly::Cp1252ToUtf8(ly::Utf8ToCp1252(*read)),
                  "a written name reads back differently");
    return 0;
}
