#pragma once
// The bytes a record writer holds, for comparing with hand-written expectations.
#include <cstdint>
#include <vector>

#include "records/recordstream.h"

namespace lytest {

inline std::vector<std::uint8_t> Written(const RecordWriter& w) {
    return std::vector<std::uint8_t>(w.GetBuffer(), w.GetBuffer() + w.GetLength());
}

}  // namespace lytest
