% Accidentals before heads, dotted notes and articulations.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    cis4 des e! fisis | geses a4. bes8 c4 | c4-. d-> e-- f\fermata |
    g4.-. f8 e4-^ d | <c e g>4 <cis e a> <d fis a> <des f as> |
    c8( d e f) g2~ | g1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
