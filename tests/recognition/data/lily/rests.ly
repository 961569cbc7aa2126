% Rests of every value from whole to sixty-fourth, and a multi-bar rest.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    r1 | r2 c2 | r4 c r c | r8 c r c r c r c |
    r16 c r c r c r c r c r c r c r c |
    r32 c r c r c r c r c r c r c r c r4 r4 |
    r64 c r c r c r c r8 r4 r2 | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
