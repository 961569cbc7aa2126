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

// A boolean preference, FALLBACK when it cannot be read.
inline bool PreferenceBoolOr(const IPropertiesOwner* settings, std::int32_t id, bool fallback) {
    const CPropertySet* set = settings ? settings->GetPreferenceSet() : nullptr;
    if (!set || !set->Find(id)) return fallback;
    return settings->GetPreferenceBool(id);
}

}  // namespace ly
