% Unbeamed stems with one, two and three flags (up and down), dotted notes and the marks above
% and below single notes.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4 \autoBeamOff
    g8 a16 b32 c d4. e8 f16 g32 r r8 |
    c,8 d16 e32 f e4 d8. c16 b4 |
    a4. b8 c4-. d-- | e4-> f\fermata g2 |
    f4-. e-- d-> c\fermata | b1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
