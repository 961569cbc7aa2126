% One staff of ties (within a bar and across barlines, above and below the notes) and slurs
% over notes of different pitches.
\include "common.ily"
melody = \relative c'' {
  \clef treble \key c \major \time 4/4
  c4 d e2~ | e4 f( g a) | b2 c~ | c4 b( a g) |
  g1~ | g2 f4( e) | d2~ d8 e( f g) | a1 |
  e,4( f g a) | b2~ b4 c | d1~ | d2 r2 \bar "|."
}
\score {
  \new Staff \melody
  \layout {}
  \midi { \tempo 4 = 100 }
}
