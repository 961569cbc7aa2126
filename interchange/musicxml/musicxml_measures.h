#pragma once
// The measure elements of one MusicXML part: timing with backup and forward, print, attributes.
#include "interchange/musicxml/musicxml_context.h"

namespace musicxml {

// Writes the measure element(s) of bar INDEX of GROUP (several for a multi-measure rest).
void WriteMeasure(Context& ctx, const PartGroup& group, int index);

// "forward" for a positive AMOUNT, "backup" for a negative one, nothing for 0.
void WriteBackupForward(CXmlWriter& writer, std::int32_t amount);

}  // namespace musicxml
