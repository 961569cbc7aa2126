% A tenor line in the treble clef with an 8 below, over two systems; it changes to the bass clef
% and back inside the first.
\include "common.ily"
\score {
  {
    \clef "treble_8" c'4 d' e' f' | g' a' b' c'' | \clef bass c4 d e f |
    \clef "treble_8" g4 a b c' \break
    c'4 d' e' f' | g'1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
