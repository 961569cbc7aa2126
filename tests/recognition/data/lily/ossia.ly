% Ossia: a small stave over the last bar of a line, above the main stave.
\include "common.ily"
\score {
  \new Staff = "main" \relative c'' {
    \time 4/4
    c4 b d c | a b c d | e d c b |
    <<
      { d4 c b a }
      \new Staff \with {
        alignAboveContext = "main"
        \remove "Time_signature_engraver"
        \remove "Clef_engraver"
        fontSize = #-3
        \override StaffSymbol.staff-space = #(magstep -3)
        \override StaffSymbol.thickness = #(magstep -3)
        \override VerticalAxisGroup.staff-staff-spacing =
          #'((basic-distance . 0) (minimum-distance . 0) (padding . 1.5))
      } { e4 d f e }
    >>
    \break
    c4 b d c | a b c d | e d c b | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
