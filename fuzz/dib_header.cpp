// Packed device-independent bitmaps from outside: the header and colour table are checked
// against the bytes at hand, then the pixels are drawn and copied the ways the program does.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/window_system.h"
#include "platform/gdi.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Device contexts need the window system (headless) for their stock font.
    lyfuzz::StartWindowSystem(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The DIB calls take the header where a BITMAPINFO lies in memory: a copy of its own.
    std::vector<std::uint8_t> dib(data, data + size);
    const std::size_t offset = ly::PackedDibBitsOffset(dib.data(), dib.size());
    if (offset == 0) return 0;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const std::uint8_t* bits = dib.data() + offset;
    const LONG width = info->bmiHeader.biWidth;
    const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;

    CDC dc;
    if (!ly::CreateMemoryDC(dc, 48, 40)) lyfuzz::Fail("no memory device context");
    StretchDIBits(dc.GetSafeHdc(), 2, 3, 40, 30, 0, 0, width, height, bits, info, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc.GetSafeHdc(), 45, 35, -40, -30, width / 3, height / 3, width, -height, bits, info,
                  DIB_RGB_COLORS, SRCCOPY);
    SetDIBitsToDevice(dc.GetSafeHdc(), 1, 1, static_cast<DWORD>(std::min<LONG>(width, 64)),
                      static_cast<DWORD>(std::min<LONG>(height, 64)), 0, 0, 0, static_cast<UINT>(height),
                      bits, info, DIB_RGB_COLORS);

    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(dc.GetSafeHdc(), info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (section) {
        const std::int64_t stride = DibStride(width, info->bmiHeader.biBitCount);
        std::memcpy(sectionBits, bits, static_cast<std::size_t>(stride * height));
        CDC source;
        if (source.CreateCompatibleDC(nullptr)) {
            CGdiObject* old = source.SelectObject(CGdiObject::FromHandle(section));
            dc.BitBlt(0, 0, 48, 40, &source, 0, 0, SRCCOPY);
            source.SelectObject(old);
        }
        DeleteObject(section);
    }
    return 0;
}
