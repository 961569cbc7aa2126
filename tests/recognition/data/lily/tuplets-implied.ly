% Beamed eighth-note triplets without their 3 (no number, no bracket), between beams of two and of
% four plain eighths.
\include "common.ily"
\score {
  {
    \clef treble \time 2/4
    \omit TupletNumber \omit TupletBracket
    \tuplet 3/2 { e''8 e'' e'' } c''8 c'' |
    \tuplet 3/2 { g'8 g' g' } \tuplet 3/2 { a'8 a' a' } |
    c''8[ c'' c'' c''] |
    f'8 f' \tuplet 3/2 { d''8 d'' d'' } \bar "|."
  }
  \layout { \context { \Voice beamExceptions = #'() } }
  \midi { \tempo 4 = 120 }
}
