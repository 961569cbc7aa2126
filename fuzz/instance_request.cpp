// Requests another process sends to the published main window over the instance socket: only
// "show" and posts of a program message with a text of one line come out of them.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const ly::InstanceRequest& r : ly::ParseInstanceRequests(bytes)) {
        if (r.show) {
            lyfuzz::Check(r.message == 0 && r.text.empty(), "a show request carries nothing");
            continue;
        }
        lyfuzz::Check(r.message >= 0x0400 && r.message <= 0xBFFF, "only program messages cross");
        lyfuzz::Check(!r.text.empty() && r.text.size() <= ly::kMaxAtomText, "a text fits a global atom");
        lyfuzz::Check(r.text.find('\n') == std::string::npos && r.text.find('\0') == std::string::npos,
                      "a text is one line without a zero byte");
        lyfuzz::Check(bytes.substr(0, ly::kMaxInstanceRequest).find(r.text) != std::string_view::npos,
                      "a text comes from the bytes read");
    }
    return 0;
}
