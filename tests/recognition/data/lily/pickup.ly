% A song starting on an upbeat: a quarter before the first full bar of 3/4.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \key c \major \time 3/4
    \partial 4 g4 | c4 e g | e2 c4 | d2 b4 | c2. \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
