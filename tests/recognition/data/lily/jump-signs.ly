% Jump signs: a segno and later a coda above a stave, between a rehearsal letter, bold words and
% a fermata that are neither; then grace notes before chords.
\include "common.ily"
#(set-global-staff-size 21)
\score {
  \relative c'' {
    \set Score.rehearsalMarkFormatter = #format-mark-box-alphabet
    c4 d e f | \mark \markup \musicglyph "scripts.segno" g,4 a b c | \mark \default d c b a |
    \mark \markup \musicglyph "scripts.coda" g f e d | \mark \markup \bold "Fine" c1\fermata \break
    \acciaccatura d8 c4 \appoggiatura b8 a4 \grace { g16 a } b4 \acciaccatura e8 d4 | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
