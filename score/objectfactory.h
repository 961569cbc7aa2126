#pragma once
// Creation of score objects by type tag, for the records of the native file.
#include <cstdint>

#include "platform/services.h"
#include "records/typetags.h"

class CScoreObject;

// The object for a record of TAG with ID and its class's defaults, or null when the tag is not
// one the reader creates or its class is not available.
CScoreObject* CreateScoreObjectByTag(TypeTag tag, std::uint32_t id);

// A creator consulted before the built-in classes (tests supply stand-ins through it).
using ScoreObjectCreator = CScoreObject* (*)(TypeTag tag, std::uint32_t id);

namespace ly {
// The application service of that creator (none: the built-in classes only).
struct ScoreObjectCreatorService {
    using Value = ScoreObjectCreator;
};
}  // namespace ly
