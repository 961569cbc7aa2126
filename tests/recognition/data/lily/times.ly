% Time signatures: the digits 1 to 6, 8 and 9 above and below, and a two-digit 12.
\include "common.ily"
\score {
  \relative c'' {
    \time 2/4 c4 c | \time 3/4 c4 c c | \time 4/4 c1 | \time 5/4 c1 c4 |
    \time 6/8 c4. c | \time 9/8 c4. c c | \time 12/8 c1. | \time 3/16 c8. |
    \time 8/8 c1 | \time 1/4 c4 | \time 3/2 c1. \bar "|."
  }
  \layout { \context { \Staff \override TimeSignature.style = #'numbered } }
  \midi { \tempo 4 = 120 }
}
