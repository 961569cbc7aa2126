% Fret diagrams: a C major chord drawn with three frets and a G major chord drawn with the usual
% four, over the first two bars of a stave. LilyPond leaves the bottom fret line out: the strings
% run on one fret further.
\include "common.ily"
\score {
  \new Staff \relative c' {
    <c e g c>1^\markup \override #'(fret-diagram-details . ((fret-count . 3)))
      \fret-diagram #"6-x;5-3;4-2;3-o;2-1;1-o;" |
    <g b d g>1^\markup \fret-diagram #"6-3;5-2;4-o;3-o;2-o;1-3;" |
    c1 | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
