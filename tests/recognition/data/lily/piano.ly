% A grand staff: chords, beams across the beat, dynamics, hairpins, slurs, ties and pedal marks.
\include "common.ily"
upper = \relative c'' {
  \clef treble \key d \major \time 4/4
  <d fis a>4\p e8( fis g4) a | b8\< cis d e fis4\! e | d2~\f d4 cis |
  b8\> a g fis e4\! d | <a d fis>1\pp \bar "|."
}
lower = \relative c {
  \clef bass \key d \major \time 4/4
  d4\sustainOn a' fis a\sustainOff | g,8 b d g b4 a | fis,4 a d a |
  g4 b a a, | d1 \bar "|."
}
\score {
  \new PianoStaff << \new Staff \upper \new Staff \lower >>
  \layout {}
  \midi { \tempo 4 = 100 }
}
