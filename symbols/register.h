#pragma once
// The symbol classes that the native file's reader creates by type tag. The program (and every
// test or tool that reads score files) installs them once with RegisterSymbolClasses: a static
// library's own initialisers are not relied on.
#include <cstdint>

#include "records/typetags.h"

class CScoreObject;

namespace ly {

// The object for a record of TAG ("vert", "stem", "rest", "note", "clef", "kysg", "tmsg", and the
// placed marks "brth", "pedl", "fing", "expr", "temk", "temp", "dyns", "text", "guch", and the
// spanning symbols that exist: "oss-", "oss[", "oss]") with ID, or null for any other tag.
CScoreObject* CreateSymbolObject(TypeTag tag, std::uint32_t id);

class IBeamEditor;
class INewSymbolFactory;

// The clefs, key and time signatures (and the controllers) a new part starts with.
INewSymbolFactory* GetNewSymbolFactory();

// The beams as the beaming passes of the measures and staves reach them.
IBeamEditor* GetBeamEditor();

// Installs CreateSymbolObject as the score's object creator, the new-symbol factory and the beam
// editor (application services).
void RegisterSymbolClasses();

}  // namespace ly
