% Single grace notes before chords: on lines and in spaces of the stave and on the first ledger
% line above it, before chords with stems up and down; plain chords between them.
\include "common.ily"
\score {
  {
    \clef treble \time 4/4
    \grace d''8 <g' b'>4 <a' c''>4 \grace f'8 <c'' e''>4 <b' d''>4 |
    \grace a''8 <e'' g''>4 \grace b'8 <f' a'>4 <g' b'>2 |
    \grace c''8 <g' b'>4 <f' a'>4 \grace e''8 <a' c''>4 <g' b'>4 |
    \grace g'8 <c'' e''>2 <b' d''>2 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
