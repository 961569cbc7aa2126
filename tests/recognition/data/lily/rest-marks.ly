% Rests with augmentation dots and with fermatas above and below.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    r4. c8 r2 | r4.. c16 r2 | r2\fermata r2_\fermata | r8. c16 r4 r2 | c1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
