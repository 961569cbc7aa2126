// The profile's INI file: any text parses; what is written parses back to the same content.
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ly::IniProfileStore store("");  // no file: only the text below
    store.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = store.Serialize();
    ly::IniProfileStore again("");
    again.Parse(written);
    lyfuzz::Check(again.Serialize() == written, "written profile text reads back differently");
    for (const std::string& section : store.Sections())
        for (const std::string& key : store.Keys(section))
            lyfuzz::Check(again.ReadValue(section, key) == store.ReadValue(section, key),
                          "a value changed through the file form");
    return 0;
}
