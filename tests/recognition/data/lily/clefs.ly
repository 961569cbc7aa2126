% Clefs: a stave opening in each of treble, bass, alto, tenor and percussion, then clef changes
% inside the staves.
\include "common.ily"
\score {
  <<
    \new Staff { \clef treble c''4 d'' e'' f'' | g''1 }
    \new Staff { \clef bass c4 d e f | g1 }
    \new Staff { \clef alto c'4 d' e' f' | g'1 }
    \new Staff { \clef tenor c'4 d' e' f' | g'1 }
    \new DrumStaff \drummode { sn4 sn bd bd | sn1 }
  >>
  \layout { \context { \Score \remove "System_start_delimiter_engraver" } }
}
\score {
  \relative c' {
    \clef treble c4 d e f | g a b c | \clef bass c,,4 d e f | g a b c \break
    \clef bass c,4 d e f | \clef treble c''4 d e f | g a b c | d e f g \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
