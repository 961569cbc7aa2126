% E-flat major: a scale up and down, its notes unaltered in the writing.
\include "common.ily"
\score {
  \relative c' {
    \clef treble \key es \major \time 4/4
    es4 f g as | bes c d es | es d c bes | as g f es \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
