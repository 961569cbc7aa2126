% A full page of grand staves: six systems of two staves (twelve staves), with chords, beams,
% dynamics and slurs, the page spread to its bottom.
\include "common.ily"
\paper {
  system-count = 6
  ragged-last-bottom = ##f
}
phrase = \relative c'' {
  <d fis a>4\p e8( fis g4) a | b8\< cis d e fis4\! e | d2\f d4 cis | b8\> a g fis e4\! d |
}
bass = \relative c {
  d4 a' fis a | g,8 b d g b4 a | fis,4 a d a | g4 b a a, |
}
upper = { \clef treble \key d \major \time 4/4 \repeat unfold 6 { \phrase \break } \bar "|." }
lower = { \clef bass \key d \major \time 4/4 \repeat unfold 6 { \bass } }
\score {
  \new PianoStaff << \new Staff \upper \new Staff \lower >>
  \layout {}
  \midi { \tempo 4 = 100 }
}
