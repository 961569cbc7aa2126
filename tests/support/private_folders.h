#pragma once
// Private config, data and state folders for a program that must not touch the user's own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/profile.h"

namespace lytest {

// A test or benchmark program never sees the user's own settings or data: before anything else
// runs it gets fresh config, data and state folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME)
// under a temporary folder of its own, removed when it ends, and an in-memory profile. Its
// scanner library (SANE, $SANE_CONFIG_DIR) finds only the library's "test" device.
class PrivateFolders {
public:
    PrivateFolders() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "lytest-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("lytest: cannot make a private folder");
            std::abort();
        }
        root_ = pattern;
        config_ = root_ / "config";
        data_ = root_ / "data";
        state_ = root_ / "state";
        std::filesystem::create_directories(config_);
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(state_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("XDG_STATE_HOME", state_.c_str(), 1);
        const std::filesystem::path sane = root_ / "sane";
        std::filesystem::create_directories(sane);
        if (FILE* f = std::fopen((sane / "dll.conf").c_str(), "w")) {
            std::fputs("test\n", f);
            std::fclose(f);
        }
        // One device, pages up to 300 mm, whole millimetres, a grid as the picture.
        if (FILE* f = std::fopen((sane / "test.conf").c_str(), "w")) {
            std::fputs(
                "number_of_devices 1\nmode Gray\ndepth 8\nresolution_min 1.0\nresolution_max 1200.0\n"
                "resolution_quant 1.0\nresolution 50.0\ntest-picture \"Grid\"\ngeometry_min 0.0\n"
                "geometry_max 300.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n",
                f);
            std::fclose(f);
        }
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    }
    ~PrivateFolders() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_, config_, data_, state_;
};

}  // namespace lytest
