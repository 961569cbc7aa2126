% Crescendo and decrescendo hairpins: in a piano system the upper staff's hairpins lie between the
% two staves, and under a single staff below it.
\include "common.ily"
\score {
  \new PianoStaff <<
    \new Staff \relative c'' {
      \clef treble \time 4/4
      c4\< d e f | g2\! r | g4\> f e d | c1\! \bar "|."
    }
    \new Staff \relative c {
      \clef bass \time 4/4
      c1 | g' | c, | c \bar "|."
    }
  >>
  \layout {}
  \midi { \tempo 4 = 120 }
}
\score {
  \new Staff \relative c'' {
    \clef treble \time 4/4
    e4\> d c b | a2\! r | a4\< b c d | e1\! \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
