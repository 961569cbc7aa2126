% Tuplet numbers 3, 2, 5, 6 and 8 alone above the stave (no brackets), one page for each staff
% size 16, 20 and 26.
\include "common.ily"
digits = {
  \clef treble \omit Staff.TimeSignature \cadenzaOn \tupletUp
  \omit TupletBracket
  \tuplet 3/2 { b'4 b' b' } \bar "|" \tuplet 2/3 { b'4 b' } \bar "|"
  \tuplet 3/2 { b'4 b' b' } \bar "|" \tuplet 5/4 { b'4 b' b' b' b' } \bar "|"
  \tuplet 6/4 { b'4 b' b' b' b' b' } \bar "|" \tuplet 3/2 { b'4 b' b' } \bar "|"
  \tuplet 8/6 { b'4 b' b' b' b' b' b' b' } \bar "|."
}
\book {
  \score { \digits \layout { #(layout-set-staff-size 16) } }
  \pageBreak
  \score { \digits \layout { #(layout-set-staff-size 20) } }
  \pageBreak
  \score { \digits \layout { #(layout-set-staff-size 26) } }
  \score { \digits \midi { \tempo 4 = 120 } }
}
