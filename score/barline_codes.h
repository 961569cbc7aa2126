#pragma once
// The barline codes 128-146 of recognised and old-format barlines and the barline style each
// stands for.

// 1 plain, 2 double, 3 final, 4 repeat start, 5 repeat end, 6 repeat end and start.
inline int BarlineStyleFromCode(int code) {
    switch (code) {
        case 131:
        case 146:
            return 2;
        case 132:
        case 133:
        case 142:
            return 3;
        case 134:
        case 136:
        case 143:
            return 4;
        case 135:
        case 137:
        case 144:
            return 5;
        case 138:
        case 139:
        case 140:
        case 145:
            return 6;
        default:
            return 1;
    }
}
