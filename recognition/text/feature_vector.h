#pragma once
// A small vector of reals: the features of one glyph on their way to the classifiers. The
// origin offset lets a caller number the elements from elsewhere than 0 (ItemPtr only).
#include "platform/object.h"

class CVector : public CObject {
public:
    CVector() = default;
    ~CVector() override;
    CVector(const CVector&) = delete;
    CVector& operator=(const CVector&) = delete;

    // N elements set to 0.0.
    explicit CVector(int n) { Init(n, nullptr); }

    // Origin 0 and N elements, copied from VALUES when given, else 0.0; the previous elements
    // are freed first. No array for N <= 0.
    void Init(int n, const double* values);
    // A deep copy of OTHER; assigning a vector to itself changes nothing.
    void Assign(const CVector& other);

    int GetSize() const { return size_; }
    // Unchecked: callers stay inside 0 .. size - 1.
    double Get(int i) const { return elements_[i]; }
    void Set(int i, double v) { elements_[i] = v; }
    const double* Data() const { return elements_; }

    double* ItemPtr(int i) { return elements_ + origin_ + i; }
    void SetOrigin(int k) { origin_ = k; }

private:
    void Free();

    int origin_ = 0;
    int size_ = 0;
    double* elements_ = nullptr;
};
