#include "interchange/musicxml/musicxml_measures.h"

namespace musicxml {

void WriteMeasure(Context& ctx, const PartGroup& group, int index) {
    (void)group;
    ctx.writer.BeginElement("measure", false, true);
    ctx.writer.WriteIntAttribute("number", index + 1);
    ctx.writer.CloseStartTag();
    ctx.writer.EndElement();
}

void WriteBackupForward(CXmlWriter& writer, std::int32_t amount) {
    if (amount == 0) return;
    writer.BeginElement(amount > 0 ? "forward" : "backup", false, false);
    writer.WriteIntElement("duration", amount > 0 ? amount : -amount);
    writer.EndElement();
}

}  // namespace musicxml
