% Octave clefs: staves opening in treble with an 8 below and above, bass with an 8 below and
% above, and the plain treble and bass beside them.
\include "common.ily"
\score {
  <<
    \new Staff { \clef "treble_8" c'4 d' e' f' | g'1 }
    \new Staff { \clef "treble^8" \key d \major d''4 e'' fis'' g'' | a''1 }
    \new Staff { \clef "bass_8" \key f \major f,4 g, a, bes, | c1 }
    \new Staff { \clef "bass^8" c'4 d' e' f' | g'1 }
    \new Staff { \clef treble c''4 d'' e'' f'' | g''1 }
    \new Staff { \clef bass c4 d e f | g1 }
  >>
  \layout { \context { \Score \remove "System_start_delimiter_engraver" } }
  \midi { \tempo 4 = 120 }
}
