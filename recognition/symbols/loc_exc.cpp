/*
 * Builds the diagnostic text of the exceptions that carry numbers: the class name, then the field
 * values in parentheses, separated by commas without spaces. A rectangle with left 3, top 4, right
 * 3 and bottom 9 reads CLocExc_BadRect(3,4,3,9). The GetText methods hand their name and fields to
 * one shared formatter.
 */
#include "recognition/symbols/loc_exc.h"

#include <initializer_list>

namespace {

std::string WithNumbers(const char* name, std::initializer_list<int> values) {
    std::string text = std::string(name) + "(";
    bool first = true;
    for (int v : values) {
        if (!first) text += ",";
        text += std::to_string(v);
        first = false;
    }
    return text + ")";
}

}  // namespace

std::string CLocExc_BadNum::GetText() const { return WithNumbers("CLocExc_BadNum", {index}); }
std::string CLocExc_BadRect::GetText() const {
    return WithNumbers("CLocExc_BadRect", {left, top, right, bottom});
}
std::string CLocExc_BadNumStem::GetText() const { return WithNumbers("CLocExc_BadNumStem", {index}); }
std::string CLocExc_BadNumStave::GetText() const { return WithNumbers("CLocExc_BadNumStave", {index}); }
std::string CLocExc_BadNumNote::GetText() const { return WithNumbers("CLocExc_BadNumNote", {index}); }
std::string CLocExc_BadStaveParamsTrBufNum::GetText() const {
    return WithNumbers("CLocExc_BadStaveParamsTrBufNum", {index});
}
