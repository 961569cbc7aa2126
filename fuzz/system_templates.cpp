// The system templates of a new score ("SysTempl.dat"), and the staff setups made from them.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "score/score_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SystemTemplateTable table;  // large: not on the stack
    table = SystemTemplateTable();
    table.ParseSystemTemplates(std::string_view(reinterpret_cast<const char*>(data), size));
    lyfuzz::Check(table.count >= 0 && table.count <= SystemTemplateTable::kMaxTemplates, "template count");
    for (int i = 0; i < table.count; ++i) {
        const SystemTemplate& t = table.templates[i];
        lyfuzz::Check(t.staffCount >= 0 && t.staffCount <= SystemTemplate::kMaxStaves, "staff count");
        for (int variant : {0, 1}) {
            StaffSetup setup;
            lyfuzz::Check(BuildStaffSetupFromTemplate(setup, table, i, variant) == 1, "setup refused");
            lyfuzz::Check(setup.staffCount >= 0 && setup.staffCount <= StaffSetup::kMaxEntries,
                          "setup staves");
        }
    }
    return 0;
}
