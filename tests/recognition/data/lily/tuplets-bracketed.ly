% Quarter-note triplets under brackets: above the notes (hooks down) and below them (hooks up),
% the brackets level over notes of one pitch.
\include "common.ily"
\score {
  {
    \clef treble \time 4/4
    \override TupletBracket.bracket-visibility = ##t
    \tupletUp \tuplet 3/2 { g'4 g' g' } \tuplet 3/2 { a'4 a' a' } |
    \tupletDown \tuplet 3/2 { d''4 d'' d'' } c''2 |
    \tupletUp c''4 \tuplet 3/2 { f'4 f' f' } b'4 |
    \tupletDown \tuplet 3/2 { e''4 e'' e'' } \tuplet 3/2 { c''4 c'' c'' } \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
