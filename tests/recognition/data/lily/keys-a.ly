% A major: a scale up and down, its notes unaltered in the writing.
\include "common.ily"
\score {
  \relative c' {
    \clef treble \key a \major \time 4/4
    a4 b cis d | e fis gis a | a gis fis e | d cis b a \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
