% Two voices a second apart on one staff: each upper head sits left of a stem that the lower
% voice's head, right of it, shares, so one stroke carries an up stem and a down stem.
\include "common.ily"
\score {
  \new Staff {
    \clef treble \time 4/4
    << { d''4 e'' f'' g'' } \\ { c''4 d'' e'' f'' } >> |
    << { a'4 b' c'' d'' } \\ { g'4 a' b' c'' } >> |
    << { g''2 f'' } \\ { f''2 e'' } >> |
    << { e''4 d'' c'' b' } \\ { d''4 c'' b' a' } >> \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
