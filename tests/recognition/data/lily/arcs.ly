% Ties and slurs: ties between equal pitches above and below the notes, inside the stave and
% outside it; slurs between notes of different pitch; a long straight line over two bars; an
% S-shaped slur.
\include "common.ily"
\score {
  {
    \clef treble \time 4/4
    c''2^~ c''2 | g'2_~ g'2 | a''2^~ a''2 | d'2_~ d'2 | \break
    c''4( g''4) e'4( a'4) | f''4_( d''4) g'4^( c''4) |
    \override TextSpanner.style = #'line
    \override TextSpanner.thickness = #3
    b'4\startTextSpan b'4 b'4 b'4 | b'4 b'4 b'4 b'4\stopTextSpan | \break
    \shape #'((0 . 0) (0 . 4) (0 . -4) (0 . 0)) Slur
    e''4( e''4 e''4 e''4) | g'1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
