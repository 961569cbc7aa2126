% Key changes inside a stave: to more sharps, naturals alone, flats after naturals, sharps to flats
% without naturals, and fewer sharps with their naturals.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \key d \major \time 4/4
    d4 e fis g | \key a \major a b cis d | \key c \major c b a g |
    \key es \major es d c bes \break
    \key g \major g a b c | \set Staff.printKeyCancellation = ##f \key f \major f e d c |
    \set Staff.printKeyCancellation = ##t \key e \major e fis gis a | \key a \major a gis fis e \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
