#pragma once
// The exception records of the recognition engine. A record is made on the heap and thrown as a
// pointer; the loop that owns the failing unit (a stem, a candidate, a stave, a pass) catches it,
// deletes it and goes on with the next unit. Two roots: CLocExc, and CLocExc_BadNum for index
// errors, which a catcher of CLocExc does not take. GetText is for diagnostics only.
#include <string>

class CLocExc {
public:
    virtual ~CLocExc() = default;
    virtual std::string GetText() const = 0;
};

class CLocExc_BadNum {
public:
    explicit CLocExc_BadNum(int index) : index(index) {}
    virtual ~CLocExc_BadNum() = default;
    virtual std::string GetText() const;
    int index;
};

// The members without fields: their text is their name.
#define LY_LOC_EXC(Name)                                       \
    class Name : public CLocExc {                              \
    public:                                                    \
        std::string GetText() const override { return #Name; } \
    };
LY_LOC_EXC(CLocExc_NoEmptyStem)
LY_LOC_EXC(CLocExc_BadStaveParams)
LY_LOC_EXC(CLocExc_BadStaveParamsTrBuf)
LY_LOC_EXC(CLocExc_BadStaveParamsCut)
LY_LOC_EXC(CLocExc_NoStemsInBeam)
LY_LOC_EXC(CLocExc_NoMemory)
LY_LOC_EXC(CLocExc_NotRecognizedBeam)
LY_LOC_EXC(CLocExc_NoEmptyNoteTry)
LY_LOC_EXC(CLocExc_NoEmptyNote)
LY_LOC_EXC(CLocExc_NoTakenNote)
#undef LY_LOC_EXC

// An empty stem search rectangle: its left, top, right and bottom.
class CLocExc_BadRect : public CLocExc {
public:
    CLocExc_BadRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    std::string GetText() const override;
    int left, top, right, bottom;
};

// The index errors: a stem index, a stave number, a note slot, a track buffer number.
#define LY_LOC_EXC_NUM(Name)                                \
    class Name : public CLocExc_BadNum {                    \
    public:                                                 \
        explicit Name(int index) : CLocExc_BadNum(index) {} \
        std::string GetText() const override;               \
    };
LY_LOC_EXC_NUM(CLocExc_BadNumStem)
LY_LOC_EXC_NUM(CLocExc_BadNumStave)
LY_LOC_EXC_NUM(CLocExc_BadNumNote)
LY_LOC_EXC_NUM(CLocExc_BadStaveParamsTrBufNum)
#undef LY_LOC_EXC_NUM

// Thrown by value when the sign recogniser cannot allocate a profile buffer.
class CLocLostLocalizerAllocateError {};
