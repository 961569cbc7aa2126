% A song on two pages in A-flat major: the first page is the piano alone (the voice's stave is
% left out of it), the voice enters on the second page.
\include "common.ily"
voice = {
  \clef treble \key aes \major \time 4/4
  R1 | R1 \pageBreak
  ees'4 aes' c'' bes' | aes'2 c''2 \bar "|."
}
upper = {
  \clef treble \key aes \major \time 4/4
  aes'4 c'' ees'' c'' | des''2 c''2 \pageBreak
  c''4 ees'' des'' bes' | aes'2 ees''2 \bar "|."
}
lower = {
  \clef bass \key aes \major \time 4/4
  aes,2 ees | bes,2 aes,2 \pageBreak
  aes,2 c | aes,2 ees2 \bar "|."
}
\score {
  <<
    \new Staff \with { \RemoveAllEmptyStaves } \voice
    \new PianoStaff << \new Staff \upper \new Staff \lower >>
  >>
  \layout {}
  \midi { \tempo 4 = 100 }
}
