/*
 * Computes the version code from the override's synth access when one is set, otherwise from the
 * system's.
 */
#include "cdwriter/directx_probe.h"

std::shared_ptr<SynthStackAccess>& SynthStackOverride() {
    static std::shared_ptr<SynthStackAccess> access;
    return access;
}

unsigned GetDirectXVersion() {
    if (auto access = SynthStackOverride()) return SynthStackVersion(*access);
    return SynthStackVersion(SystemSynthStack());
}
