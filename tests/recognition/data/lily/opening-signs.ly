% A voice over a piano in A major, 3/4: every system opens with a barline across its staves,
% then the clefs, three sharps and (at the first) the time; the first notes follow right after.
\include "common.ily"
global = { \key a \major \time 3/4 }
\score {
  <<
    \new Staff { \global \clef treble \relative c'' {
      e4 e e | cis4 b a | b4 cis d | e4 d cis \break
      fis4 e d | cis4 b a | a4 b cis | a4 b a \bar "|."
    } }
    \new PianoStaff <<
      \new Staff { \global \clef treble \relative c'' {
        <a cis>4 <a cis> <a cis> | <a cis>4 <gis b> <a cis> | <gis b>4 <gis b> <gis b> | <a cis>4 <gis b> <a cis> \break
        <a d>4 <a d> <a d> | <a cis>4 <gis b> <a cis> | <a cis>4 <gis b> <a cis> | <a cis>4 <gis b> <a cis> \bar "|."
      } }
      \new Staff { \global \clef bass \fixed c {
        a,4 e a | a,4 e a | e4 b e | e4 gis b \break
        d4 fis a | e4 gis b | a,4 e a | a,4 e a \bar "|."
      } }
    >>
  >>
  \layout {}
  \midi { \tempo 4 = 120 }
}
