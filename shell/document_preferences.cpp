#include "shell/lyrano_doc.h"

void CLyrano4Doc::RegisterDocumentPreferences() {}
void CLyrano4Doc::ApplyDocumentPreferences() {}
