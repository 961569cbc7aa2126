% Segno and coda signs over the bars of two systems, and a compressed multi-bar rest.
\include "common.ily"
segno = \mark \markup { \musicglyph "scripts.segno" }
coda = \mark \markup { \musicglyph "scripts.coda" }
\score {
  \relative c'' {
    \clef treble \time 4/4
    c4 d e f | \segno g2 e | c4 e g e | \coda f1 | a4 g f e | d2 c |
    \break
    c4 e g c | \segno b2 g | \compressMMRests { R1*4 } | \coda e4 d c b | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
