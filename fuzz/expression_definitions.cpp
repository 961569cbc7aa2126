// The expression definitions file: every entry read has a known language and a term without
// the separator, and no entry says more than the file held.
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/expression_dialog.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ExpressionDefinition> definitions;
    ParseExpressionDefinitions(std::string_view(reinterpret_cast<const char*>(data), size), definitions);
    lyfuzz::Check(definitions.size() <= size / 4 + 1, "more entries than lines of four characters");
    for (const ExpressionDefinition& entry : definitions) {
        lyfuzz::Check(entry.language >= 0 && entry.language <= 3, "an entry of no language");
        lyfuzz::Check(entry.term.find('|') == std::string::npos, "a term holds the separator");
        // Windows-1252 takes at most three UTF-8 bytes a character.
        lyfuzz::Check(entry.term.size() + entry.definition.size() <= 3 * size,
                      "an entry longer than its line");
    }
    return 0;
}
