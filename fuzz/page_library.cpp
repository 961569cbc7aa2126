// The page layout library file: what loads saves, and the saved bytes load back the same.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "score/page_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    PageLayoutLibrary library;
    // Bad bytes are not turned away here: whatever the load leaves, even an empty library, goes
    // through the same save and reload.
    library.LoadFromBytes(bytes);
    lyfuzz::Check(library.GetCount() <= PageLayoutLibrary::kMaxLayouts,
                  "more layouts than the file can count");
    // The layouts found are not compared; the lookup just has to cope with each description the
    // file supplied.
    for (const PageTemplate& layout : library.GetLayouts())
        library.FindByDisplayName(layout.GetDescription());
    const std::vector<std::uint8_t> saved = library.ToBytes();
    PageLayoutLibrary back;
    back.LoadFromBytes(saved);
    lyfuzz::Check(back.GetCount() == library.GetCount(), "a saved library loads back another count");
    lyfuzz::Check(back.ToBytes() == saved, "a saved library saves differently after loading it back");
    if (!library.GetLayouts().empty()) {
        back.RemoveEqual(library.GetLayouts().front());
        // The counts were equal above, so a drop comes from the removal. Any drop passes, since
        // equal layouts may go together.
        lyfuzz::Check(back.GetCount() < library.GetCount(), "a layout was not removed");
    }
    return 0;
}
