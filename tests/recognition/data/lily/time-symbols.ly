% Time signatures as signs and numbers: common and cut time, 7/8 (not a time signature the
% recogniser accepts), 3/2 and 2/4 on single staves, then a system of three staves in 3/4.
\include "common.ily"
\score {
  \relative c'' {
    \time 4/4 c1 | c1 \break
    \time 2/2 c1 | c1 \break
    \time 7/8 c4. c4 c | c4. c4 c \break
    \time 3/2 c1. | c1. \break
    \time 2/4 c2 | c2 \break
    \time 6/8 c4. c4. | c4. c4. \break
  }
  \layout { }
  \midi { \tempo 4 = 120 }
}
\score {
  \new StaffGroup <<
    \new Staff \relative c'' { \time 3/4 c2. | c2. | c2. }
    \new Staff \relative c' { \time 3/4 c2. | c2. | c2. }
    \new Staff \relative c { \clef bass \time 3/4 c2. | c2. | c2. }
  >>
  \layout { }
}
