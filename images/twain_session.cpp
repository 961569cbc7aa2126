/*
 * Drives scanner devices through a TWAIN-style session, kept as a numbered state machine in one
 * process-wide record that the functions here share. Loading the library reaches state 2,
 * initialising it 3, opening a device 4 and enabling it 5; a transfer passes through 6, and
 * through 7 when it yields an image or is cancelled, then falls back to 5. The closing functions
 * walk the same steps down, and each acts only from the state it expects. Capabilities and frames
 * are translated into named device options in the device's own units. An acquisition starts in
 * state 4, reads the scan while window messages are still dispatched, and hands the caller a
 * device-independent bitmap in global memory.
 */
#include "images/twain_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "images/image_handles.h"
#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/scanner.h"
#include "platform/wnd.h"

namespace {

constexpr const char* kErrorCaption = "TWAIN Error";
constexpr double kMillimetresPerInch = 25.4;

// Indexed by the step number given to RecordFailure. Entry 0 also stands in for a step outside the
// table, so the order of the entries must match the numbers used at the call sites.
const char* const kStepTexts[] = {
    "[no details available]",
    "",
    "DAT_CAPABILITY/MSG_GET failed",
    "DAT_CAPABILITY/MSG_SET failed",
    "Source Manager operation failed",
    "DataSource operation failed",
    "",
    "TWAIN session not in State 4 (Source Open)",
    "MSG_GET returned a NULL container handle",
    "MSG_GET returned an invalid container handle",
    "Returned container is not valid type",
    "Returned container has invalid ItemType",
    "Returned container is empty",
    "App and source found NO values in common",
};
const char* const kReturnCodeNames[] = {
    "TWRC_SUCCESS",  "TWRC_FAILURE",   "TWRC_CHECKSTATUS ('tried hard')",
    "TWRC_CANCEL",   "TWRC_DSEVENT",   "TWRC_NOTDSEVENT",
    "TWRC_XFERDONE", "TWRC_ENDOFLIST",
};
// Indexed by condition code; the "undefined" entries hold the places of unused numbers so that the
// later names stay at their own index.
const char* const kConditionCodeNames[] = {
    "TWCC_SUCCESS",
    "TWCC_BUMMER (Failure due to unknown causes)",
    "TWCC_LOWMEMORY",
    "TWCC_NODS (No Data Source)",
    "TWCC_MAXCONNECTIONS (DS is connected to max possible apps)",
    "TWCC_OPERATIONERROR (DS or DSM reported error, app shouldn't)",
    "TWCC_BADCAP (Unknown capability)",
    "7 (undefined)",
    "8 (undefined)",
    "TWCC_BADPROTOCOL (Unrecognized triplet)",
    "TWCC_BADVALUE (Data parameter out of range)",
    "TWCC_SEQERROR (Triplet out of sequence)",
    "TWCC_BADDEST (Unknown dest. App/Src in DSM_Entry)",
};

// The whole state of the session. The device pointer is set before state 4 is entered and reset
// before state 3 is announced, so code that has checked for state 4 or above may dereference it.
struct Session {
    int state = 1;
    std::shared_ptr<ly::ScannerSystem> system;
    std::unique_ptr<ly::ScannerDevice> device;
    int returnCode = TWRC_SUCCESS;
    int conditionCode = TWCC_SUCCESS;
    TwainFailure failure;
    // While set, later failures are ignored, so the first cause survives until TwainClearFailure.
    bool failed = false;
    bool hideUi = false;
    // Holds the finished bitmap only between the transfer and the end of TwainAcquireNative, which
    // passes it to the caller.
    HGLOBAL image = nullptr;
    std::string defaultSource;
    std::function<bool()> transferObserver;
    std::function<void(int)> stateObserver;
};

// The record is created on first use and is never deleted, so it can still be reached while other
// static objects are being destroyed at exit.
Session& S() {
    static Session* session = new Session;
    return *session;
}

// The new state is stored before the observer runs, so an observer that calls TwainGetState reads
// the new value. Setting the current state again notifies nobody.
void SetState(int state) {
    if (S().state == state) return;
    S().state = state;
    if (S().stateObserver) S().stateObserver(state);
}

// Stores the outcome of an operation and returns true for TWRC_SUCCESS alone. TWRC_XFERDONE and
// TWRC_CANCEL therefore give false, although they are not failures. Success clears the condition
// code whatever the caller passed.
bool Result(int returnCode, int conditionCode = TWCC_SUCCESS) {
    S().returnCode = returnCode;
    S().conditionCode = returnCode == TWRC_SUCCESS ? TWCC_SUCCESS : conditionCode;
    return returnCode == TWRC_SUCCESS;
}

// Copies the return and condition codes as they stand now, so Result has to be called for the
// failed operation first.
void RecordFailure(int step) {
    if (S().failed) return;
    S().failed = true;
    S().failure = {step, S().returnCode, S().conditionCode};
}

void Box(const char* text) { ::MessageBox(nullptr, text, kErrorCaption, MB_OK | MB_ICONWARNING); }

// The device options a capability stands for.
const char* OptionOf(unsigned capability) {
    switch (capability) {
        case ICAP_XRESOLUTION:
            return "resolution";
        case ICAP_YRESOLUTION:
            // A device without a separate vertical setting uses one option for both axes; setting
            // the vertical resolution then changes the horizontal one too.
            return S().device && S().device->HasOption("y-resolution") ? "y-resolution" : "resolution";
        case ICAP_BITDEPTH:
            return "depth";
        case ICAP_BRIGHTNESS:
            return "brightness";
        case ICAP_CONTRAST:
            return "contrast";
        // A null name makes the callers answer TWCC_BADCAP; ICAP_AUTOBRIGHT ends up here.
        default:
            return nullptr;
    }
}

// Brightness and contrast run from -1000 to 1000 here and in percent on the device.
double Scale(unsigned capability) {
    // A brightness of 500 here is 50 percent on the device: values are divided by this factor on
    // the way in and multiplied by it on the way out.
    return capability == ICAP_BRIGHTNESS || capability == ICAP_CONTRAST ? 10.0 : 1.0;
}

// Decides how a value is packed into the 32-bit item: TwainSetCapability lays the number out by
// this type, and ItemToNumber must unpack it by the same one.
int ItemTypeOf(unsigned capability) {
    switch (capability) {
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION:
        case ICAP_BRIGHTNESS:
        case ICAP_CONTRAST:
            return TWTY_FIX32;
        case ICAP_AUTOBRIGHT:
            return TWTY_BOOL;
        default:
            return TWTY_UINT16;
    }
}

// The comparison is exact, including case. A mode name missing from these three tests is not
// offered by PixelTypes and cannot be chosen by SetMode.
bool IsLineart(const std::string& mode) {
    return mode == "Lineart" || mode == "Binary" || mode == "Black & White";
}
bool IsGrey(const std::string& mode) { return mode == "Gray" || mode == "Grey" || mode == "Grayscale"; }
bool IsColour(const std::string& mode) { return mode == "Color" || mode == "Colour"; }

// The pixel types the device offers, in increasing order. Without a mode of its own, black and
// white is grey at one bit.
std::vector<int> PixelTypes(ly::ScannerDevice& device) {
    bool bw = false, grey = false, colour = false;
    for (const std::string& mode : device.GetChoices("mode")) {
        bw = bw || IsLineart(mode);
        grey = grey || IsGrey(mode);
        colour = colour || IsColour(mode);
    }
    ly::ScanConstraint depth;
    // Only a list of depths is searched for 1; a device that describes its depth as a range does
    // not gain black and white this way.
    if (grey && !bw && device.GetConstraint("depth", &depth) && depth.kind == ly::ScanConstraint::kList)
        bw = std::find(depth.values.begin(), depth.values.end(), 1.0) != depth.values.end();
    std::vector<int> types;
    // The order matters beyond looks: TwainPickSupported overwrites this list in place and depends
    // on increasing values.
    if (bw) types.push_back(TWPT_BW);
    if (grey) types.push_back(TWPT_GRAY);
    if (colour) types.push_back(TWPT_RGB);
    return types;
}

bool SetMode(ly::ScannerDevice& device, int type) {
    const auto modes = device.GetChoices("mode");
    // Sets the first offered mode that passes the test, using the device's own spelling, such as
    // "Grey" or "Grayscale".
    auto pick = [&](bool (*test)(const std::string&)) {
        const auto it = std::find_if(modes.begin(), modes.end(), test);
        return it != modes.end() && device.SetText("mode", *it);
    };
    switch (type) {
        case TWPT_BW:
            // Mirrors PixelTypes: when no line-art mode can be set, a grey mode is selected and
            // its depth lowered to one bit. The mode goes first, then the depth.
            return pick(&IsLineart) || (pick(&IsGrey) && device.SetNumber("depth", 1));
        case TWPT_GRAY:
            return pick(&IsGrey);
        case TWPT_RGB:
            return pick(&IsColour);
        default:
            return false;
    }
}

// The cast to the item's width drops the unused upper bits and settles the sign: 0xFFFF is -1 as
// TWTY_INT16 but 65535 as TWTY_UINT16.
double ItemToNumber(int itemType, std::uint32_t value) {
    switch (itemType) {
        case TWTY_INT8:
            return static_cast<std::int8_t>(value);
        case TWTY_INT16:
            return static_cast<std::int16_t>(value);
        case TWTY_INT32:
            return static_cast<std::int32_t>(value);
        case TWTY_UINT8:
            return static_cast<std::uint8_t>(value);
        case TWTY_UINT16:
            return static_cast<std::uint16_t>(value);
        case TWTY_FIX32:
            return FromFix32(value);
        default:
            return value;
    }
}

// MSG_SET of one value to the source.
bool SendOneValue(unsigned capability, int itemType, std::uint32_t value) {
    // Needs an open device; TwainSetCapOneValue checks for state 4 before it calls here.
    ly::ScannerDevice& device = *S().device;
    const double number = ItemToNumber(itemType, value);
    switch (capability) {
        case ICAP_PIXELTYPE:
            return Result(SetMode(device, static_cast<int>(number)) ? TWRC_SUCCESS : TWRC_FAILURE,
                          TWCC_BADVALUE);
        // Only 0 is accepted, the same single value that TwainGetCapability lists for this
        // capability.
        case ICAP_UNITS:
            // Lengths go to the device in millimetres from inches.
            return Result(number == 0 ? TWRC_SUCCESS : TWRC_FAILURE, TWCC_BADVALUE);
        default:
            break;
    }
    const char* option = OptionOf(capability);
    // An option the device lacks gives TWCC_BADCAP, while a value it refuses gives TWCC_BADVALUE
    // below, so callers can tell the two apart.
    if (!option || !device.HasOption(option)) return Result(TWRC_FAILURE, TWCC_BADCAP);
    return Result(device.SetNumber(option, number / Scale(capability)) ? TWRC_SUCCESS : TWRC_FAILURE,
                  TWCC_BADVALUE);
}

void FreeImage() {
    if (S().image) GlobalFree(S().image);
    S().image = nullptr;
}

// Handles the window messages that arrived, then asks the observer.
bool KeepTransferring() {
    MSG msg;
    // PeekMessage does not wait, so the scan goes on as soon as the queue is empty.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // WM_QUIT has been taken off the queue at this point. Posting it again lets the
            // application's outer message loop see it as well, while false ends this transfer.
            return false;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // Without an observer the transfer simply continues.
    return !S().transferObserver || S().transferObserver();
}

// TwainDisableSource acts only in state 5, so a session left in 6 or 7 could be neither disabled
// nor closed.
void TwainEndTransfer() {
    // Whatever the source still holds is reset, so that it can be disabled and closed.
    if (S().state == 7 || S().state == 6) SetState(5);
}

void TwainNativeTransfer() {
    ly::ScannedImage scan;
    const ly::ScanOutcome outcome = ly::ReadScannedImage(*S().device, &scan, &KeepTransferring);
    double dpi = 0;
    // The bitmap gets one resolution for both axes: the vertical one if the device reports it,
    // otherwise the common one.
    if (!S().device->GetNumber("y-resolution", &dpi)) S().device->GetNumber("resolution", &dpi);
    switch (outcome) {
        case ly::ScanOutcome::kOk:
            S().image = MakeScannedDib(scan, dpi);
            // A null bitmap means a failed allocation or a format MakeScannedDib does not take;
            // both are reported as TWRC_FAILURE with TWCC_LOWMEMORY.
            Result(S().image ? TWRC_XFERDONE : TWRC_FAILURE, TWCC_LOWMEMORY);
            break;
        case ly::ScanOutcome::kCancelled:
            Result(TWRC_CANCEL);
            break;
        case ly::ScanOutcome::kShort:
            Result(TWRC_FAILURE, TWCC_OPERATIONERROR);
            break;
        case ly::ScanOutcome::kTooLarge:
            Result(TWRC_FAILURE, TWCC_LOWMEMORY);
            break;
        default:
            Result(TWRC_FAILURE, TWCC_BADVALUE);
            break;
    }
    // State observers see 7 for a finished or cancelled scan; a failed one goes straight from 6 to
    // 5.
    if (S().returnCode == TWRC_XFERDONE || S().returnCode == TWRC_CANCEL) SetState(7);
    TwainEndTransfer();
}

// The source is ready at once: the image is taken while the window messages go on being handled.
void TwainPumpMessages() {
    // The call is synchronous: on return the transfer is over and the state is 5 again, with the
    // outcome in the return code.
    if (S().state != 5) return;
    SetState(6);
    TwainNativeTransfer();
}

// Returns either a table entry or the caller's buffer, so the buffer must have at least 16 bytes
// and outlive the use of the result. A code outside the table is shown as its decimal number.
const char* CodeName(const char* const* names, int count, int code, char* buffer) {
    if (code >= 0 && code < count) return names[code];
    std::snprintf(buffer, 16, "%d", code);
    return buffer;
}

}  // namespace

int TwainGetState() { return S().state; }
int TwainReturnCode() { return S().returnCode; }
void TwainSetHideUI(bool hide) { S().hideUi = hide; }
bool TwainGetHideUI() { return S().hideUi; }
TwainFailure TwainGetFailure() { return S().failure; }
// Also lifts the latch, so that the next failure is recorded again.
void TwainClearFailure() {
    S().failed = false;
    S().failure = TwainFailure{};
}
void TwainSetTransferObserver(std::function<bool()> observer) { S().transferObserver = std::move(observer); }
void TwainSetStateObserver(std::function<void(int)> observer) { S().stateObserver = std::move(observer); }
std::string TwainGetDefaultSource() { return S().defaultSource; }
void TwainSetDefaultSource(const std::string& name) { S().defaultSource = name; }

// Acts only in state 1 and reports true for any later state, so it can be called repeatedly. If
// loading fails, the reference is dropped and the state stays 1.
bool TwainLoadManager() {
    if (S().state == 1) {
        S().system = ly::GetScannerSystem();
        if (S().system && S().system->Load())
            SetState(2);
        else
            S().system.reset();
    }
    return S().state >= 2;
}

// Returns false while the manager is still open; TwainCloseManager has to bring the session down
// to state 2 first.
bool TwainUnloadManager() {
    if (S().state == 2) {
        S().system->Unload();
        S().system.reset();
        SetState(1);
    }
    return S().state == 1;
}

// Until the manager is open the stored code is not consulted and the answer is TWCC_SEQERROR.
// RecordFailure reads the stored code directly.
int TwainConditionCode() { return S().state <= 2 ? TWCC_SEQERROR : S().conditionCode; }

// Loads the library first if necessary. When initialising fails the session stays in state 2 with
// the library loaded, and the caller has to unload it.
bool TwainOpenManager(HWND) {
    if (TwainLoadManager() && S().state == 2) {
        if (Result(S().system->Init() ? TWRC_SUCCESS : TWRC_FAILURE, TWCC_BUMMER)) SetState(3);
    }
    return S().state >= 3;
}

bool TwainOpenDefaultSource() {
    if (S().state != 3) return false;
    const auto devices = S().system->Devices();
    // Starts with the first listed device and replaces it if the remembered name is in the list. A
    // remembered scanner that is no longer connected thus falls back to the first one.
    std::string name = devices.empty() ? std::string() : devices.front().name;
    for (const auto& d : devices)
        if (!S().defaultSource.empty() && d.name == S().defaultSource) name = d.name;
    // With no devices the name is empty and nothing is opened, which leaves the pointer null and
    // leads to TWCC_NODS.
    if (!name.empty()) S().device = S().system->Open(name);
    if (!Result(S().device ? TWRC_SUCCESS : TWRC_FAILURE, TWCC_NODS)) {
        RecordFailure(4);
        return false;
    }
    SetState(4);
    return true;
}

bool TwainEnableSource(HWND) {
    if (S().state != 4) return false;
    // The device has no interface of its own to show; it is ready as soon as it is enabled.
    Result(TWRC_SUCCESS);
    SetState(5);
    return true;
}

// Does nothing in states 6 and 7 and then returns false.
bool TwainDisableSource() {
    if (S().state == 5) SetState(4);
    return S().state < 5;
}

// During a transfer this changes nothing, so a window message dispatched from KeepTransferring
// cannot release the device that is being read.
bool TwainCloseSource() {
    TwainDisableSource();
    if (S().state == 4) {
        S().device.reset();
        SetState(3);
    }
    return S().state < 4;
}

// Steps down from state 5 or 4 through 3 to 2. The library stays loaded until TwainUnloadManager.
bool TwainCloseManager(HWND) {
    TwainCloseSource();
    if (S().state == 3) {
        S().system->Exit();
        SetState(2);
    }
    return S().state < 3;
}

// ---- capabilities

std::uint32_t ToFix32(double x) {
    // Rounds to the nearest 1/65536, halves away from zero. The signed whole part goes into the
    // low 16 bits and the fraction into the high 16: 1.5 becomes 0x80000001. The whole part must
    // fit a signed 16-bit number.
    const auto v = static_cast<std::int32_t>(x * 65536.0 + (x < 0 ? -0.5 : 0.5));
    const auto whole = static_cast<std::int16_t>(v >> 16);
    const auto fraction = static_cast<std::uint16_t>(v & 0xFFFF);
    return static_cast<std::uint16_t>(whole) | (std::uint32_t(fraction) << 16);
}

double FromFix32(std::uint32_t value) {
    // The fraction is always added, so negative numbers have their whole part rounded down: -0.5
    // is stored as 0x8000FFFF, which reads as -1 + 0.5.
    return static_cast<std::int16_t>(value & 0xFFFF) + static_cast<double>(value >> 16) / 65536.0;
}

bool TwainSetCapOneValue(unsigned capability, int itemType, std::uint32_t value) {
    // Setting needs state 4 exactly, whereas reading a capability also works in higher states. The
    // stored codes are left as they were when this check fails.
    if (S().state != 4) {
        Box("Attempt to set capability outside State 4.");
        return false;
    }
    return SendOneValue(capability, itemType, value);
}

bool TwainSetPixelType(int type) {
    return TwainSetCapOneValue(ICAP_PIXELTYPE, TWTY_UINT16, std::uint32_t(type));
}
bool TwainSetUnits(int units) { return TwainSetCapOneValue(ICAP_UNITS, TWTY_UINT16, std::uint32_t(units)); }
bool TwainSetAutoBrightness(bool on) { return TwainSetCapOneValue(ICAP_AUTOBRIGHT, TWTY_BOOL, on ? 1 : 0); }
bool TwainSetBrightness(int value) {
    return TwainSetCapOneValue(ICAP_BRIGHTNESS, TWTY_UINT16, static_cast<std::uint32_t>(value) & 0xFFFF);
}
bool TwainSetXResolution(double dpi) {
    return TwainSetCapOneValue(ICAP_XRESOLUTION, TWTY_FIX32, ToFix32(dpi));
}
bool TwainSetYResolution(double dpi) {
    return TwainSetCapOneValue(ICAP_YRESOLUTION, TWTY_FIX32, ToFix32(dpi));
}
bool TwainSetBitDepth(int bits) {
    return TwainSetCapOneValue(ICAP_BITDEPTH, TWTY_UINT16, std::uint32_t(bits));
}

int TwainGetCapability(unsigned capability, TwainContainer* c) {
    *c = TwainContainer{};
    // Returns 0 for success and 1 for failure, the reverse of the bool functions here. The comma
    // expression records the codes through Result and then yields 1.
    if (S().state < 4 || !S().device) return Result(TWRC_FAILURE, TWCC_SEQERROR), 1;
    ly::ScannerDevice& device = *S().device;
    c->itemType = ItemTypeOf(capability);
    if (capability == ICAP_PIXELTYPE) {
        c->values = PixelTypes(device);
        // Reached when the device names no mode that the tests above recognise.
        if (c->values.empty()) return Result(TWRC_FAILURE, TWCC_BADCAP), 1;
        c->type = TWON_ENUMERATION;
        Result(TWRC_SUCCESS);
        return 0;
    }
    if (capability == ICAP_UNITS) {
        c->values = {0};
        Result(TWRC_SUCCESS);
        return 0;
    }
    const char* option = OptionOf(capability);
    ly::ScanConstraint constraint;
    double current = 0;
    // The option must have both a constraint and a readable current value.
    if (!option || !device.GetConstraint(option, &constraint) || !device.GetNumber(option, &current))
        return Result(TWRC_FAILURE, TWCC_BADCAP), 1;
    const double scale = Scale(capability);
    // Scales first and then cuts toward zero, so 2.55 percent becomes 25 rather than 20.
    auto whole = [&](double v) { return static_cast<int>(std::trunc(v * scale)); };
    c->current = whole(current);
    switch (constraint.kind) {
        case ly::ScanConstraint::kRange:
            c->type = TWON_RANGE;
            c->minimum = whole(constraint.minimum);
            c->maximum = whole(constraint.maximum);
            c->step = whole(constraint.quantum);
            break;
        case ly::ScanConstraint::kList:
            c->type = TWON_ENUMERATION;
            for (std::size_t i = 0; i < constraint.values.size(); ++i) {
                c->values.push_back(whole(constraint.values[i]));
                // Compares the unscaled device values exactly. If the current value is not in the
                // list, the indexes keep their initial values.
                if (constraint.values[i] == current) c->currentIndex = c->defaultIndex = static_cast<int>(i);
            }
            break;
        // An option with neither a range nor a list is described by its current value alone.
        default:
            c->values = {c->current};
            break;
    }
    Result(TWRC_SUCCESS);
    return 0;
}

// Fits the value to what the device offers before sending it. Like TwainGetCapability, it returns
// 0 for success.
int TwainSetCapability(unsigned capability, int value) {
    TwainContainer c;
    if (TwainGetCapability(capability, &c) != 0) return 1;
    if (c.type == TWON_RANGE) {
        // Only the limits are applied here; the value is not moved onto a multiple of the step.
        value = std::clamp(value, c.minimum, c.maximum);
    } else if ((c.type == TWON_ARRAY || c.type == TWON_ENUMERATION) && !c.values.empty()) {
        // The listed item nearest to the value (the first of equally near ones).
        int best = c.values.front();
        // The 64-bit differences cannot overflow for distant values. The strict comparison keeps
        // the earlier item on a tie: 250 against 100, 200, 300 gives 200.
        for (int v : c.values)
            if (std::abs(std::int64_t(v) - value) < std::abs(std::int64_t(best) - value)) best = v;
        value = best;
    }
    // A fixed-point item with a whole number has just its low half filled: 300 is 0x0000012C and
    // -100 is 0x0000FF9C, which FromFix32 reads back as -100.
    const std::uint32_t item = c.itemType == TWTY_FIX32 ? (static_cast<std::uint32_t>(value) & 0xFFFF)
                                                        : static_cast<std::uint32_t>(value);
    return TwainSetCapOneValue(capability, c.itemType, item) ? 0 : 1;
}

// Keeps the values whose bit is set in the mask, compacting them at the front of the same array.
// The array must be in increasing order, otherwise a write could destroy a value not yet looked
// up. With 0, 1, 2 and mask 6, the front becomes 1, 2 and the result is 2. Values outside 0 to 31
// are dropped.
int TwainPickSupported(std::uint32_t mask, int count, int* values) {
    int kept = 0;
    for (int v = 0; v < 32; ++v) {
        if (!(mask & (1u << v))) continue;
        if (std::find(values, values + count, v) != values + count) values[kept++] = v;
    }
    return kept;
}

// Returns how many pixel types both sides support, or 0 with a recorded failure. It only compares;
// selecting a type is left to TwainSetPixelType.
int TwainNegotiatePixelType(std::uint32_t mask) {
    if (S().state != 4) {
        RecordFailure(7);
        return 0;
    }
    // An empty mask states no wish, so the device is not asked and the answer counts as agreement.
    if (mask == 0) return 1;
    TwainContainer c;
    if (TwainGetCapability(ICAP_PIXELTYPE, &c) != 0) {
        RecordFailure(2);
        return 0;
    }
    if (c.values.empty()) {
        RecordFailure(12);
        return 0;
    }
    const int common = TwainPickSupported(mask, static_cast<int>(c.values.size()), c.values.data());
    if (common == 0) RecordFailure(13);
    return common;
}

bool TwainSetFrame(const TwainFrame& frame) {
    if (S().state != 4) return Result(TWRC_FAILURE, TWCC_SEQERROR);
    ly::ScannerDevice& d = *S().device;
    // A frame beyond the device's area stops at its edges, as a source does.
    auto send = [&](const char* option, double inches) {
        // An 8.5 inch edge is 215.9 mm; on a device whose range ends at 210 it is sent as 210.
        double mm = inches * kMillimetresPerInch;
        ly::ScanConstraint range;
        if (d.GetConstraint(option, &range) && range.kind == ly::ScanConstraint::kRange)
            mm = std::clamp(mm, range.minimum, range.maximum);
        return d.SetNumber(option, mm);
    };
    // Sending stops at the first edge the device refuses, and the edges already sent stay in
    // force.
    const bool set = send("tl-x", frame.left) && send("tl-y", frame.top) && send("br-x", frame.right) &&
                     send("br-y", frame.bottom);
    return Result(set ? TWRC_SUCCESS : TWRC_FAILURE, TWCC_BADVALUE);
}

bool TwainGetFrame(TwainFrame* frame) {
    if (S().state < 4) return Result(TWRC_FAILURE, TWCC_SEQERROR);
    ly::ScannerDevice& d = *S().device;
    double l = 0, t = 0, r = 0, b = 0;
    const bool got = d.GetNumber("tl-x", &l) && d.GetNumber("tl-y", &t) && d.GetNumber("br-x", &r) &&
                     d.GetNumber("br-y", &b);
    // The caller's frame is written only when all four edges were read.
    if (got)
        *frame = {l / kMillimetresPerInch, t / kMillimetresPerInch, r / kMillimetresPerInch,
                  b / kMillimetresPerInch};
    return Result(got ? TWRC_SUCCESS : TWRC_FAILURE, TWCC_BADCAP);
}

// ---- boxes and acquisition

std::string TwainErrorText(const char* text) {
    const TwainFailure f = S().failure;
    const int steps = static_cast<int>(std::size(kStepTexts));
    const char* step = f.step >= 0 && f.step < steps ? kStepTexts[f.step] : kStepTexts[0];
    char buffer[1024];
    // Only these steps stand for an operation that left codes; the other texts explain themselves.
    if (f.step >= 2 && f.step <= 5) {
        // Two buffers are needed because both codes may be out of their tables and are printed in
        // the same call.
        char rc[16], cc[16];
        std::snprintf(
            buffer, sizeof buffer, "%s\n%s\nRC:   %s\nCC:   %s", text, step,
            CodeName(kReturnCodeNames, int(std::size(kReturnCodeNames)), f.returnCode, rc),
            CodeName(kConditionCodeNames, int(std::size(kConditionCodeNames)), f.conditionCode, cc));
    } else {
        std::snprintf(buffer, sizeof buffer, "%s\n%s", text, step);
    }
    return buffer;
}

int TwainErrorBox(const char* text) {
    return ::MessageBox(nullptr, TwainErrorText(text).c_str(), kErrorCaption, MB_OK | MB_ICONWARNING);
}

// The returned bitmap belongs to the caller, who releases it with GlobalFree. Null means that
// nothing was acquired, including a scan the user cancelled.
HGLOBAL TwainAcquireNative(HWND parent) {
    S().image = nullptr;
    TwainClearFailure();
    if (parent && !::IsWindow(parent)) {
        Box("illegal parent Window");
        return nullptr;
    }
    if (!TwainEnableSource(parent)) {
        RecordFailure(5);
        TwainErrorBox("Failed to enable Data Source.");
        return nullptr;
    }
    // The transfer dispatches window messages, so the parent is disabled to keep its input from
    // starting another action meanwhile. It must be enabled again on the way out.
    if (parent) ::EnableWindow(parent, FALSE);
    TwainPumpMessages();
    if (parent) ::EnableWindow(parent, TRUE);
    // With its own interface shown, a source tells of a failed transfer itself; this one has none.
    if (!S().hideUi && S().returnCode == TWRC_FAILURE) Box("The scanner did not deliver a whole image.");
    // Returns the session to state 4, ready for another acquisition with the same device.
    TwainDisableSource();
    HGLOBAL image = S().image;
    S().image = nullptr;
    return image;
}

namespace {

// "Select Source": the devices the library lists.
class CSelectSourceDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 20790;
    static constexpr int kList = 1000;
    explicit CSelectSourceDlg(CWnd* parent) : CDialog(kTemplate, parent) {}
    // Must be filled before DoModal, since OnInitDialog builds the list from it.
    std::vector<ly::ScannerInfo> m_devices;
    int m_nChoice = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kList, m_list);
    }
    BOOL OnInitDialog() override {
        // The base call runs the data exchange that attaches m_list to its control, so it has to
        // come before the list is used.
        CDialog::OnInitDialog();
        CListBox* list = &m_list;
        // Without a matching default the first row is selected, the same choice
        // TwainOpenDefaultSource makes.
        int selected = 0;
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            const auto& d = m_devices[i];
            const std::string text = d.vendor + " " + d.model + " (" + d.name + ")";
            // Rows are added in the order of m_devices because the chosen row number later serves
            // as an index into it; a sorting list box would break that link.
            list->AddString(text.c_str());
            if (d.name == S().defaultSource) selected = static_cast<int>(i);
        }
        if (!m_devices.empty()) list->SetCurSel(selected);
        GetDlgItem(IDOK)->EnableWindow(!m_devices.empty());
        return TRUE;
    }
    void OnOK() override {
        // The selection is read before the base class ends the dialog, while the control still
        // exists.
        m_nChoice = m_list.GetCurSel();
        CDialog::OnOK();
    }

private:
    CListBox m_list;
};

}  // namespace

// Lets the user choose the default scanner and remembers its name; the device itself is not
// opened. Outside a running transfer the session ends in state 1, so a source that was open before
// the call is closed too.
bool TWAIN_SelectImageSource(HWND parent) {
    if (parent && !::IsWindow(parent)) {
        Box("TWAIN_SelectImageSource: window handle is invalid");
        return false;
    }
    if (!TwainLoadManager()) {
        Box((std::string("Unable to load Source Manager (") + ly::kSaneLibrary + ")").c_str());
        return false;
    }
    if (!TwainOpenManager(parent)) {
        Box((std::string("Unable to open Source Manager (") + ly::kSaneLibrary + ")").c_str());
        TwainUnloadManager();
        return false;
    }
    CSelectSourceDlg dialog(parent ? CWnd::FromHandle(parent) : nullptr);
    dialog.m_devices = S().system->Devices();
    bool picked = false;
    // The range check also covers -1, which means that no row was selected.
    if (dialog.DoModal() == IDOK && dialog.m_nChoice >= 0 &&
        dialog.m_nChoice < static_cast<int>(dialog.m_devices.size())) {
        S().defaultSource = dialog.m_devices[std::size_t(dialog.m_nChoice)].name;
        picked = true;
    }
    TwainCloseManager(parent);
    TwainUnloadManager();
    return picked;
}

bool SelectScanner() { return TWAIN_SelectImageSource(ly::MainWindowHandle()); }

// Builds one movable block with the header, the palette and the rows after each other, and leaves
// it unlocked for the caller to own.
HGLOBAL MakeScannedDib(const ly::ScannedImage& scan, double dpi) {
    const ly::ScanFormat& f = scan.format;
    // Samples of 16 bits are reduced to 8, so the result has 1, 8 or 24 bits per pixel.
    const int bits = f.depth == 1 ? 1 : f.channels == 3 ? 24 : 8;
    if (f.depth == 1 && f.channels != 1) return nullptr;
    const int palette = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    // Bitmap rows are padded to multiples of four bytes: 101 pixels at 24 bits need 303 bytes and
    // get 304.
    const std::size_t stride = ((std::size_t(f.pixelsPerLine) * bits + 31) / 32) * 4;
    const std::size_t header = sizeof(BITMAPINFOHEADER) + palette * sizeof(RGBQUAD);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, header + stride * std::size_t(f.lines));
    if (!memory) return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    *h = BITMAPINFOHEADER{};
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = f.pixelsPerLine;
    h->biHeight = f.lines;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biSizeImage = static_cast<DWORD>(stride * std::size_t(f.lines));
    h->biXPelsPerMeter = h->biYPelsPerMeter = ly::DpiToPelsPerMetre(dpi);
    h->biClrUsed = static_cast<DWORD>(palette);
    auto* colours = reinterpret_cast<RGBQUAD*>(h + 1);
    for (int i = 0; i < palette; ++i) {
        // In one-bit scans a set bit is black, so entry 0 is white and entry 1 black, and the row
        // bits can be copied unchanged. Grey uses an identity ramp.
        const auto v = static_cast<BYTE>(bits == 1 ? (i ? 0 : 255) : i);
        colours[i] = RGBQUAD{v, v, v, 0};
    }
    std::uint8_t* rows = reinterpret_cast<std::uint8_t*>(h) + header;
    const int sampleBytes = f.depth == 16 ? 2 : 1;
    for (int r = 0; r < f.lines; ++r) {
        const std::uint8_t* in = scan.bytes.data() + std::size_t(r) * std::size_t(f.bytesPerLine);
        // A positive height means the bottom row is stored first, so with three lines the first
        // scanned line goes to row 2.
        std::uint8_t* out = rows + std::size_t(f.lines - 1 - r) * stride;
        if (bits == 1) {
            // Rounds up to whole bytes: 10 pixels take 2. The scan's own line length may differ
            // from the bitmap's, so rows are copied one by one.
            std::memcpy(out, in, (std::size_t(f.pixelsPerLine) + 7) / 8);
            continue;
        }
        // Counts samples rather than pixels, three per pixel in colour.
        for (int x = 0; x < f.pixelsPerLine * f.channels; ++x) {
            const std::uint8_t* sample = in + std::size_t(x) * sampleBytes;
            std::uint16_t v = sampleBytes == 2 ? 0 : *sample;
            // Copying the bytes avoids an unaligned read; the shift keeps the upper half, so
            // 0xABCD becomes 0xAB.
            if (sampleBytes == 2) std::memcpy(&v, sample, 2), v = static_cast<std::uint16_t>(v >> 8);
            // Colour samples come red, green, blue; the bitmap wants blue first.
            const int at = f.channels == 3 ? (x / 3) * 3 + (2 - x % 3) : x;
            // In the second colour pixel, sample 3 (red) lands at byte 5, sample 4 stays and
            // sample 5 (blue) lands at byte 3.
            out[at] = static_cast<std::uint8_t>(v);
        }
    }
    GlobalUnlock(memory);
    return memory;
}
