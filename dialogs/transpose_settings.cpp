/*
 * Carries the Transpose choices between the program settings, a plain struct and the type page.
 * Load puts first-use defaults in place of numbers out of range and splits the option bits into
 * separate flags; Save joins them again. ToPage and FromPage copy between struct and page, where
 * type and direction go through accessors because radio buttons hold them while the window is
 * open.
 */
#include "dialogs/transpose_settings.h"

#include "dialogs/transpose_type_page.h"
#include "operations/properties.h"

namespace {

// The stored value of ID, or FALLBACK (its first-use default) when it is missing or outside
// LOW..HIGH.
int Stored(const IPropertiesOwner& settings, std::int32_t id, int low, int high, int fallback) {
    const CPropertySet* set = settings.GetSettingSet();
    if (!set || !set->Find(id)) return fallback;
    const std::int32_t value = settings.GetSettingInt(id);
    return value >= low && value <= high ? value : fallback;
}

int Bit(std::int32_t options, std::int32_t bit) { return (options & bit) != 0 ? 1 : 0; }

}  // namespace

void TransposeSettings::Load(const IPropertiesOwner& settings) {
    type = Stored(settings, kTypeSetting, 0, 2, 1);
    direction = Stored(settings, kDirectionSetting, -1, 2, 2);
    halfSteps = Stored(settings, kHalfStepsSetting, -12, 12, 0);
    octaves = Stored(settings, kOctavesSetting, -2, 2, 0);
    // Five option bits make 31 the largest valid value; the default 4 turns on transposeSymbols
    // alone.
    const std::int32_t options = Stored(settings, kOptionsSetting, 0, 31, 4);
    enharmonic = Bit(options, kEnharmonicBit);
    adjustStems = Bit(options, kAdjustStemsBit);
    transposeSymbols = Bit(options, kSymbolsBit);
    askForChord = Bit(options, kAskBit);
    moveRests = Bit(options, kMoveRestsBit);
    // Any value above 1 is read as 1.
    const CPropertySet* set = settings.GetSettingSet();
    const std::int32_t stored =
        set && set->Find(kStrategySetting) ? settings.GetSettingInt(kStrategySetting) : 0;
    // Missing and negative values give 0: 5 becomes 1, -3 becomes 0.
    strategy = stored > 1 ? 1 : stored >= 0 ? stored : 0;
}

void TransposeSettings::Save(IPropertiesOwner& settings) const {
    // The loop below writes only when a flag is on, so this zero is what stays in the store when
    // all five are off.
    settings.SetSettingInt(kOptionsSetting, 0);
    settings.SetSettingInt(kTypeSetting, type);
    settings.SetSettingInt(kDirectionSetting, direction);
    settings.SetSettingInt(kHalfStepsSetting, halfSteps);
    std::int32_t options = 0;
    const struct {
        int on;
        std::int32_t bit;
    } bits[] = {{enharmonic, kEnharmonicBit},
                {adjustStems, kAdjustStemsBit},
                {transposeSymbols, kSymbolsBit},
                {askForChord, kAskBit},
                {moveRests, kMoveRestsBit}};
    for (const auto& b : bits) {
        if (!b.on) continue;
        // With enharmonic and askForChord on, the setting is written as 1 and then as 9.
        options |= b.bit;
        settings.SetSettingInt(kOptionsSetting, options);
    }
    settings.SetSettingInt(kOctavesSetting, octaves);
    settings.SetSettingInt(kStrategySetting, strategy);
}

// The plain members are as fresh as the page's last data exchange; type and direction are read
// from the buttons if the window exists.
void TransposeSettings::FromPage(CTransposeTypePage& page) {
    type = page.GetTransposeType();
    direction = page.GetDirection();
    halfSteps = page.m_nHalfSteps;
    enharmonic = page.m_bEnharmonic;
    octaves = page.m_nOctaves;
    adjustStems = page.m_bAdjustStems;
    transposeSymbols = page.m_bTransposeSymbols;
    askForChord = page.m_bAskForChord;
    moveRests = page.m_bMoveRests;
    strategy = page.m_nStrategy;
}

void TransposeSettings::ToPage(CTransposeTypePage& page) const {
    page.SetTransposeType(type);
    page.SetDirection(direction);
    page.m_nHalfSteps = halfSteps;
    page.m_bEnharmonic = enharmonic;
    page.m_nOctaves = octaves;
    page.m_bAdjustStems = adjustStems;
    page.m_bTransposeSymbols = transposeSymbols;
    page.m_bAskForChord = askForChord;
    page.m_bMoveRests = moveRests;
    page.m_nStrategy = strategy;
}
