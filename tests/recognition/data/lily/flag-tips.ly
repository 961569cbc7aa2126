% Unbeamed stem-up eighths low on the stave after an upbeat, engraved with long flags (as some
% fonts draw them) whose tips hang down beside the heads; only the one dotted eighth, engraved
% with the usual flag, has a dot.
\include "common.ily"
longFlags = \override Flag.stencil =
  #(lambda (grob) (ly:stencil-scale (ly:flag::print grob) 1 1.3))
\score {
  \relative c' {
    \clef treble \time 2/4 \autoBeamOff \longFlags
    \partial 4 r8 dis8 | e4 d8 c8 | f8 e8 \revert Flag.stencil d8. \longFlags c16 | g'8 f8 e4 |
    d8 e8 f8 g8 | a8 g8 f4 | e8 d8 c4 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
