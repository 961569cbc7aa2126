% Key signatures: the fifteen major keys after a treble clef, one per line, in quarters.
\include "common.ily"
\score {
  {
    \clef treble \key c \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key g \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key d \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key a \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key e \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key b \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key fis \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key cis \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key f \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key bes \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key es \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key as \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key des \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key ges \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \clef treble \key ces \major \time 4/4 c'4 e' g' c'' | d'4 f' a' d'' | c'4 e' g' c'' | d'4 f' a' d'' \break
    \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
