/*
 * Owns a heap array of doubles that Init and Assign replace and the destructor frees.
 */
#include "recognition/text/feature_vector.h"

#include <algorithm>

CVector::~CVector() { Free(); }

void CVector::Free() {
    delete[] elements_;
    elements_ = nullptr;
    size_ = 0;
}

void CVector::Init(int n, const double* values) {
    Free();
    origin_ = 0;
    if (n <= 0) return;
    elements_ = new double[n];
    size_ = n;
    if (values)
        std::copy(values, values + n, elements_);
    else
        std::fill(elements_, elements_ + n, 0.0);
}

void CVector::Assign(const CVector& other) {
    // Init frees the elements before it copies, so self-assignment would read released memory.
    if (&other == this) return;
    Init(other.size_, other.elements_);
}
