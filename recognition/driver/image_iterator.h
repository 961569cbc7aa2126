#pragma once
// A cursor over the pixels of an image: moved by coordinates or one step at a time, reading and
// writing a grey value (0 black, 255 white).

class CImageIterator {
public:
    virtual ~CImageIterator() = default;
    virtual void SetX(int x) = 0;
    virtual void SetY(int y) = 0;
    virtual void SetXY(int x, int y) = 0;
    virtual void NextX() = 0;
    virtual void PreviousX() = 0;
    virtual void NextY() = 0;
    virtual void PreviousY() = 0;
    virtual int GetValue() const = 0;
    virtual void SetValue(int value) = 0;
    virtual double GetValueF() const = 0;
    virtual void GetValueRGB(double rgb[3]) const = 0;
};
