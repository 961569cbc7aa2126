% Key signatures: the fifteen major keys after a bass clef, one per line, in quarters.
\include "common.ily"
\score {
  {
    \clef bass \key c \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key g \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key d \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key a \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key e \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key b \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key fis \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key cis \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key f \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key bes \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key es \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key as \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key des \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key ges \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \clef bass \key ces \major \time 4/4 c4 e g c' | d4 f a d' | c4 e g c' | d4 f a d' \break
    \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
