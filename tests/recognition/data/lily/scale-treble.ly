% One treble staff: a C major scale in quarters, eighths and sixteenths, then back in halves.
\include "common.ily"
\score {
  \relative c' {
    \clef treble \key c \major \time 4/4
    c4 d e f | g a b c | c8 b a g f e d c | c16 d e f g a b c c b a g f e d c |
    c2 e | g c | c,1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
