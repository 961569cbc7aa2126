% Eighth-note triplets under one beam each, their 3 printed beside the beam; plain eighths and
% quarters between them.
\include "common.ily"
\score {
  {
    \clef treble \time 2/4
    \tuplet 3/2 { e''8 e'' e'' } \tuplet 3/2 { d''8 d'' d'' } |
    \tuplet 3/2 { g'8 g' g' } a'4 |
    c''8 c'' \tuplet 3/2 { f'8 f' f' } |
    \tuplet 3/2 { b'8 b' b' } b'4 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
