#pragma once
// Document preferences as the symbols read them.
#include <cstdint>

#include "operations/properties.h"
#include "score/measure.h"

namespace ly {

// The document settings of the score holding MEASURE, or null.
inline const IPropertiesOwner* DocumentSettingsOf(const CMeasure* measure) {
    return measure && measure->GetBar() ? measure->GetBar()->GetSettings() : nullptr;
}

}  // namespace ly
