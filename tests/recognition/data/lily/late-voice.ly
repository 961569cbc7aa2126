% A song whose voice enters in its second system: the first system is the piano alone (the
% voice's stave is left out of it), in A-flat major, starting with an upbeat and ending with a
% bar cut short by a double bar; the voice's upbeat in the next system completes that bar.
\include "common.ily"
voice = {
  \clef treble \key aes \major \time 4/4
  \partial 4 r4 | R1 | r2. \bar "||" \break
  \partial 4 ees'4 | c''4 bes' aes' g' | aes'2. \bar "|."
}
upper = {
  \clef treble \key aes \major \time 4/4
  \partial 4 ees'4 | aes'4 c'' ees'' c'' | des''2 c''4 \bar "||" \break
  \partial 4 r4 | aes'2 ees'' | c''2. \bar "|."
}
lower = {
  \clef bass \key aes \major \time 4/4
  \partial 4 r4 | aes,2 ees | bes,2 aes,4 \bar "||" \break
  \partial 4 r4 | aes,2 ees | aes,2. \bar "|."
}
\score {
  <<
    \new Staff \with { \RemoveAllEmptyStaves } \voice
    \new PianoStaff << \new Staff \upper \new Staff \lower >>
  >>
  \layout {}
  \midi { \tempo 4 = 100 }
}
