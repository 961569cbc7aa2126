#include "cdwriter/directx_probe.h"

unsigned GetDirectXVersion() {
    if (auto access = ly::GetService<SynthStackService>()) return SynthStackVersion(*access);
    return SynthStackVersion(SystemSynthStack());
}
