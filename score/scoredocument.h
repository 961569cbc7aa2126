#pragma once
// What the score model needs of the score document that owns it.
#include <cstdint>

namespace ly {

class IScoreDocument {
public:
    virtual ~IScoreDocument() = default;
    // The document's object-id counter (incremented before use: the first id is 1).
    virtual std::uint32_t* GetIdCounter() = 0;
};

}  // namespace ly
