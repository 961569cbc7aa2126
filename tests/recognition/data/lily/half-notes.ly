% Half notes on every line and space of the bass and treble staves, stems up and down: a hollow
% head on a staff line keeps its full width and its line.
\include "common.ily"
\score {
  \new PianoStaff <<
    \new Staff \relative c' { \clef treble \key c \major \time 4/4
      e2 f | g a | b c | d e | f e | d c | b a | g f \bar "|." }
    \new Staff \relative c { \clef bass \key c \major \time 4/4
      g2 a | b c | d e | f g | a g | f e | d c | b a }
  >>
  \layout {}
  \midi { \tempo 4 = 120 }
}
