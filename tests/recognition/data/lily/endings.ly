% First and second endings over two systems: a repeat with two alternatives on each line.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    \repeat volta 2 { c4 d e f | g2 e | }
    \alternative { { d4 c b a | } { g2 g | } }
    c4 e g e | f1 |
    \break
    \repeat volta 2 { a4 g f e | d2 c | }
    \alternative { { b4 c d e | f1 | } { c2 c | } }
    e4 d c b | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
