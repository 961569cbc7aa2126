#pragma once
// The chunk length table "clt ": 41 entries of a chunk id and the fixed length of that chunk
// type (-1 for "clt " and "stbl"), in the short form ("6a" and FFIN) or the long form ("6b").
#include <cstdint>

#include "interchange/niff/chunk.h"

namespace niff {

struct LengthEntry {
    std::uint32_t id;
    std::int32_t shortLength;
    std::int32_t longLength;
};

// The 41 entries in table order.
extern const LengthEntry kChunkLengths[41];

class chk_LengthTbl : public chunk {
public:
    static constexpr std::uint32_t kId = 0x636C7420;  // "clt "
    static constexpr std::uint32_t kSize = 328;

    chk_LengthTbl() : chunk(kId, kSize) {}
    void Write(OutFile& file) const override;

protected:
    virtual bool IsLongForm() const { return false; }
};

class chk_lLengthTbl : public chk_LengthTbl {
protected:
    bool IsLongForm() const override { return true; }
};

}  // namespace niff
