% A multi-measure rest: four bars of rest drawn as one thick bar between two end strokes, with
% its count above, between bars of notes.
\include "common.ily"
\score {
  \new Staff \relative c'' {
    \override MultiMeasureRest.expand-limit = #1
    \compressMMRests { c4 d e f | R1*4 | g4 f e d | c1 \bar "|." }
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
