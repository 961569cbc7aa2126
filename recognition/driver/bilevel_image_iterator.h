#pragma once
// The pixel cursor over a CImage: an ink (set) pixel reads 0, paper 255; a value below 127 writes
// ink. Outside the image a pixel reads as paper and writing does nothing.
#include <cstddef>
#include <cstdint>

#include "recognition/driver/image_iterator.h"

class CImage;

class CBilevelImageIterator : public CImageIterator {
public:
    explicit CBilevelImageIterator(CImage* image);  // at (0, 0)

    void SetX(int x) override;
    void SetY(int y) override;
    void SetXY(int x, int y) override;
    void NextX() override;
    void PreviousX() override;
    void NextY() override;
    void PreviousY() override;
    int GetValue() const override;
    void SetValue(int value) override;
    double GetValueF() const override;
    void GetValueRGB(double rgb[3]) const override;

    int GetX() const { return x_; }
    int GetY() const { return y_; }

private:
    bool Inside() const;
    void Locate();

    CImage* image_;
    int x_ = 0;
    int y_ = 0;
    std::uint8_t mask_ = 0x80;
    std::uint8_t* byte_ = nullptr;
    std::uint8_t* row_ = nullptr;
};
