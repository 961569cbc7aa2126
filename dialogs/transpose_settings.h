#pragma once
// The choices of the Transpose sheet kept between runs in the program settings 784 to 789.
#include <cstdint>

class CTransposeTypePage;
class IPropertiesOwner;

struct TransposeSettings {
    // Program settings: the option bits, type, direction, half steps, octaves, strategy.
    static constexpr std::int32_t kOptionsSetting = 784;
    static constexpr std::int32_t kTypeSetting = 785;
    static constexpr std::int32_t kDirectionSetting = 786;
    static constexpr std::int32_t kHalfStepsSetting = 787;
    static constexpr std::int32_t kOctavesSetting = 788;
    static constexpr std::int32_t kStrategySetting = 789;
    // Bits of the options setting.
    static constexpr std::int32_t kEnharmonicBit = 1;
    static constexpr std::int32_t kAdjustStemsBit = 2;
    static constexpr std::int32_t kSymbolsBit = 4;
    static constexpr std::int32_t kAskBit = 8;
    static constexpr std::int32_t kMoveRestsBit = 16;

    int type = 1;
    int direction = 2;
    int halfSteps = 0;
    int enharmonic = 0;
    int octaves = 0;
    int adjustStems = 0;
    int transposeSymbols = 1;
    int askForChord = 0;
    int moveRests = 0;
    int strategy = 1;

    // A value outside its range in the store gives the first-use default of its setting.
    void Load(const IPropertiesOwner& settings);
    void Save(IPropertiesOwner& settings) const;
    void FromPage(CTransposeTypePage& page);
    void ToPage(CTransposeTypePage& page) const;
};
