% Two voices on one staff, triplets, repeats with first and second endings (played as written).
\include "common.ily"
music = \relative c'' {
  \clef treble \time 4/4
  << { \voiceOne e4 f g a } \new Voice { \voiceTwo c,2 d } >> \oneVoice |
  \tuplet 3/2 { c8 d e } \tuplet 3/2 { f g a } b4 c |
  \repeat volta 2 { c,4 e g c | }
  \alternative { { b2 g | } { c1 | } }
  \tuplet 3/2 { c4 b a } g2 \bar "|."
}
\score {
  \music
  \layout {}
}
\score {
  \unfoldRepeats \music
  \midi { \tempo 4 = 120 }
}
