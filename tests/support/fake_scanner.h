#pragma once
// A scanner system of one test device, installed while the object lives: numeric options with
// ranges or lists, the modes "Gray" and "Color", a scan area the device rounds as the test says,
// and pages of the set size at the set resolution (black ink rows on white). Every call is
// logged.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scanner.h"
#include "platform/services.h"

namespace lytest {

struct FakeScannerState {
    bool installed = true;
    bool startable = true;
    std::vector<ly::ScannerInfo> devices = {{"fake:0", "Fake", "Flatbed"}};
    std::map<std::string, double> numbers = {{"resolution", 300}, {"depth", 8},   {"brightness", 0},
                                             {"contrast", 0},     {"tl-x", 0},    {"tl-y", 0},
                                             {"br-x", 215.9},     {"br-y", 279.4}};
    std::map<std::string, ly::ScanConstraint> constraints = {
        {"resolution", {ly::ScanConstraint::kRange, 50, 1200, 1, {}}},
        {"depth", {ly::ScanConstraint::kList, 0, 0, 0, {1, 8, 16}}},
        {"brightness", {ly::ScanConstraint::kRange, -100, 100, 1, {}}},
        {"contrast", {ly::ScanConstraint::kRange, -100, 100, 1, {}}},
        {"tl-x", {ly::ScanConstraint::kRange, 0, 300, 0, {}}},
        {"tl-y", {ly::ScanConstraint::kRange, 0, 400, 0, {}}},
        {"br-x", {ly::ScanConstraint::kRange, 0, 300, 0, {}}},
        {"br-y", {ly::ScanConstraint::kRange, 0, 400, 0, {}}},
    };
    std::vector<std::string> modes = {"Gray", "Color"};
    std::string mode = "Gray";
    // How the device rounds a length it is given (millimetres).
    std::function<double(double)> roundLength = [](double mm) { return mm; };
    // The image: a format (0 lines: from the scan area) and how many bytes it really gives.
    int promisedLines = 0;
    bool emptyImage = false;
    long deliveredBytes = -1;  // -1: all
    int inkEvery = 0;          // a black row every so many rows (0: white page)
    // Or which pixels are ink (inside a tenth of margin left and right), by row, byte of the row
    // and resolution.
    std::function<bool(long row, long column, double dpi)> inkRow;
    int opened = 0;
    int open = 0;
    int starts = 0;
    std::vector<std::string> log;
};

class FakeScannerDevice : public ly::ScannerDevice {
public:
    explicit FakeScannerDevice(FakeScannerState& s) : s_(s) { ++s_.open; }
    ~FakeScannerDevice() override { --s_.open; }
    bool HasOption(const std::string& name) override { return s_.numbers.count(name) > 0; }
    bool GetNumber(const std::string& name, double* value) override {
        if (!s_.numbers.count(name)) return false;
        *value = s_.numbers[name];
        return true;
    }
    bool SetNumber(const std::string& name, double value) override {
        s_.log.push_back("set " + name + " " + std::to_string(value));
        if (!s_.numbers.count(name)) return false;
        const auto& c = s_.constraints[name];
        if (c.kind == ly::ScanConstraint::kRange && (value < c.minimum || value > c.maximum)) return false;
        if (c.kind == ly::ScanConstraint::kList &&
            std::find(c.values.begin(), c.values.end(), value) == c.values.end())
            return false;
        if (name.size() == 4 && name[2] == '-') value = s_.roundLength(value);
        s_.numbers[name] = value;
        return true;
    }
    bool GetConstraint(const std::string& name, ly::ScanConstraint* c) override {
        if (!s_.constraints.count(name)) return false;
        *c = s_.constraints[name];
        return true;
    }
    std::vector<std::string> GetChoices(const std::string& name) override {
        return name == "mode" ? s_.modes : std::vector<std::string>{};
    }
    bool SetText(const std::string& name, const std::string& value) override {
        s_.log.push_back("set " + name + " " + value);
        if (name != "mode" || std::find(s_.modes.begin(), s_.modes.end(), value) == s_.modes.end())
            return false;
        s_.mode = value;
        return true;
    }
    bool Start(ly::ScanFormat* f) override {
        ++s_.starts;
        if (!s_.startable) return false;
        const double dpi = s_.numbers["resolution"];
        f->pixelsPerLine =
            s_.emptyImage ? 0 : int(std::lround((s_.numbers["br-x"] - s_.numbers["tl-x"]) / 25.4 * dpi));
        f->lines = s_.promisedLines
                       ? s_.promisedLines
                       : int(std::lround((s_.numbers["br-y"] - s_.numbers["tl-y"]) / 25.4 * dpi));
        f->depth = static_cast<int>(s_.numbers["depth"]);
        f->channels = s_.mode == "Color" ? 3 : 1;
        f->bytesPerLine = (f->pixelsPerLine * f->depth * f->channels + 7) / 8;
        format_ = *f;
        left_ = s_.deliveredBytes >= 0 ? s_.deliveredBytes : long(f->bytesPerLine) * std::max(f->lines, 0);
        at_ = 0;
        return true;
    }
    ly::ScanRead Read(std::uint8_t* buffer, int size, int* got) override {
        *got = static_cast<int>(std::min<long>(left_, size));
        for (int i = 0; i < *got; ++i, ++at_) {
            const long row = format_.bytesPerLine ? at_ / format_.bytesPerLine : 0;
            const long column = format_.bytesPerLine ? at_ % format_.bytesPerLine : 0;
            const bool margin = column < format_.bytesPerLine / 10 || column >= format_.bytesPerLine * 9 / 10;
            const bool ink = s_.inkRow ? !margin && s_.inkRow(row, column, s_.numbers["resolution"])
                                       : s_.inkEvery && row % s_.inkEvery == 0;
            // One bit: set is black; grey: 0 is black.
            buffer[i] = format_.depth == 1 ? (ink ? 0xFF : 0x00) : (ink ? 0x00 : 0xFF);
        }
        left_ -= *got;
        return *got ? ly::ScanRead::kData : ly::ScanRead::kEnd;
    }
    void Cancel() override { s_.log.push_back("cancel"); }

private:
    FakeScannerState& s_;
    ly::ScanFormat format_;
    long left_ = 0;
    long at_ = 0;
};

class FakeScannerSystem : public ly::ScannerSystem {
public:
    explicit FakeScannerSystem(FakeScannerState& s) : s_(s) {}
    bool Load() override { return s_.installed; }
    void Unload() override {}
    bool Init() override { return true; }
    void Exit() override {}
    std::vector<ly::ScannerInfo> Devices() override { return s_.devices; }
    std::unique_ptr<ly::ScannerDevice> Open(const std::string& name) override {
        for (const auto& d : s_.devices)
            if (d.name == name) {
                ++s_.opened;
                s_.log.push_back("open " + name);
                return std::make_unique<FakeScannerDevice>(s_);
            }
        return nullptr;
    }

private:
    FakeScannerState& s_;
};

// Installs a fake scanner system for the object's life.
struct FakeScanner {
    FakeScannerState state;
    ly::ScopedService<ly::ScannerSystemService> installed{std::make_shared<FakeScannerSystem>(state)};
};

}  // namespace lytest
