% Short ties between quarter notes of equal pitch, above and below, inside the stave and outside
% it, six bars to the line; the tied notes last as long as both together.
\include "common.ily"
\score {
  {
    \clef treble \time 4/4
    c''4~ c''4 g'4~ g'4 | e''4~ e''4 b'4 b'4 | a''4~ a''4 d'4~ d'4 |
    f'4 f'4~ f'4 f'4 | c''4 d''4~ d''4 c''4 | g'4~ g'4 e'4~ e'4 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
