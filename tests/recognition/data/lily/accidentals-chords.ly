% Accidentals before chords: seconds and thirds whose accidentals stand in staggered columns,
% and double sharps and flats before single heads.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    <cis dis>4 <fis, gis> <c es g bes> <d fis a cis> |
    <e gis b>4 <f as c> <g b d> <a cis e> |
    eses4 fisis aeses, gisis |
    <b dis fis>2 <bes des f> \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
