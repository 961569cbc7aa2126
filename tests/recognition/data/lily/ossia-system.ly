% A voice over a grand staff, a small stave over the voice's third bar whose barline runs on down
% into the voice's; the voice's barlines cross no gap, the piano's do.
\include "common.ily"
voice = \relative c'' {
  \time 4/4
  c4 b a g | f e d2 |
  <<
    { e4 f g a }
    \new Staff \with {
      alignAboveContext = "voice"
      \remove "Time_signature_engraver"
      \remove "Clef_engraver"
      fontSize = #-3
      \override StaffSymbol.staff-space = #(magstep -3)
      \override StaffSymbol.thickness = #(magstep -3)
    } { g4 a b c }
  >>
  b4 a g2 | c4 d e f | g2 e | d4 c b a | c1 \bar "|."
}
upper = \relative c' {
  \time 4/4
  <e g>2 <f a> | <g b> <e g> | <c e> <d f> | <e g> <f a> |
  <e g> <f a> | <g b> <e g> | <c e> <d f> | <e g>1 \bar "|."
}
lower = \relative c {
  \clef bass \time 4/4
  c2 f | g c, | a' d, | g c, | c f | g c, | a' d, | c1 \bar "|."
}
\score {
  <<
    \new StaffGroup \with { systemStartDelimiter = #'SystemStartBar } <<
      \new Staff = "voice" \voice
    >>
    \new PianoStaff << \new Staff \upper \new Staff \lower >>
  >>
  \layout {}
  \midi { \tempo 4 = 100 }
}
