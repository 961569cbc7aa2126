#pragma once
// SANE's "test" backend for one test: a configuration folder that lists only that backend, made
// the library's configuration (never the user's) while the object lives.
#include <fstream>

#include "tests/support/test_support.h"

namespace lytest {

class SaneTestBackend {
public:
    SaneTestBackend() : env_("SANE_CONFIG_DIR", dir_.path().c_str()) {
        std::ofstream(dir_ / "dll.conf") << "test\n";
        // One device, pages up to 300 mm, whole millimetres.
        std::ofstream(dir_ / "test.conf")
            << "number_of_devices 1\nmode Gray\ndepth 8\nresolution_min 1.0\n"
               "resolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
               "test-picture \"Grid\"\ngeometry_min 0.0\ngeometry_max 300.0\n"
               "geometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    }

private:
    TempDir dir_;
    ScopedEnv env_;
};

}  // namespace lytest
