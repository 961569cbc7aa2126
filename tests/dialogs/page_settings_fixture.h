#pragma once
// Program settings with the page items the page dialogs read and write (defaults only, not
// persistent), installed while the fixture lives.
#include <optional>

#include "operations/properties.h"
#include "score/page_template.h"

namespace lytest {

struct PageSettings {
    IPropertiesOwner owner;
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
    explicit PageSettings(std::int32_t units, std::int32_t paper = 0, std::int32_t orientation = 0) {
        owner.NewPreferenceSet();
        owner.AddIntItem(ly::kPageUnitsSetting, false, units);
        owner.AddIntItem(ly::kDefaultPageTypeSetting, false, paper);
        owner.AddIntItem(ly::kDefaultOrientationSetting, false, orientation);
        owner.AddIntItem(1536, false, 0);
        installed.emplace(&owner);
    }
};

}  // namespace lytest
