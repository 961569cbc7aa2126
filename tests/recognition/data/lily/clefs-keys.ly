% Clefs and keys: bass, alto and tenor staves with sharps and flats, 3/4 and 6/8.
\include "common.ily"
\score {
  \relative c {
    \clef bass \key g \major \time 3/4
    g4 a b | c d e | fis g2 \break
    \clef alto \key bes \major
    bes4 c d | es f g | a bes2 \break
    \clef tenor \key e \major \time 6/8
    e8 fis gis a b cis | dis e4 e4. \break
    \clef treble \key as \major \time 3/2
    as'2 bes c | des es f | g as1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
