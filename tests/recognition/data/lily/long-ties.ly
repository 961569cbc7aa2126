% Long ties: quarter notes tied across wide bars, above the stave and below it, two bars to the
% line; slurs from a note over other notes back to its own pitch stay slurs.
\include "common.ily"
\score {
  {
    \clef treble \time 4/4
    a''4~ a''4 d'4~ d'4 | f''4( e'' d'' f'') | \break
    g'4( a' b' g') | b''4~ b''4 c'4~ c'4 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 100 }
}
