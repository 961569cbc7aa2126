#pragma once
// The ink of a rectangle of the page described by normalised moments and the square roots of
// Hu's invariants, independent of the symbol's size and position.
#include <cstdint>

class CRleImage;

class CShapeMoments {
public:
    explicit CShapeMoments(const CRleImage* image);
    ~CShapeMoments();
    CShapeMoments(const CShapeMoments&) = delete;
    CShapeMoments& operator=(const CShapeMoments&) = delete;

    // Fills every moment for the rectangle (right and bottom exclusive).
    void Compute(int left, int top, int right, int bottom);

    double GetSum() const;  // mu20 + mu02
    double Hu2Root() const;
    double Hu2RootSqrt() const;  // the same through a square root
    double Hu3Root() const;
    double Hu4Root() const;
    double Hu5Root() const;
    double Hu6Root() const;

    // A work buffer of WORDS 16-bit values for the caller (replacing any earlier one).
    std::int16_t* AttachBuffer(int words);
    void FreeBuffer();

    const CRleImage* image;
    double scale = 0;  // half the rectangle's diagonal
    double centroidX = 0;
    double centroidY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t* buffer = nullptr;
    int inkCount = 0;
    double area = 0;
    double M11 = 0, M20 = 0, M02 = 0, M03 = 0, M30 = 0, M12 = 0, M21 = 0;
    double mu11 = 0, mu20 = 0, mu02 = 0, mu12 = 0, mu21 = 0, mu30 = 0, mu03 = 0;
};
