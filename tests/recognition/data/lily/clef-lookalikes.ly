% Shapes inside staves that come close to a clef change and are none: dotted chords whose down
% stem stands left of the heads and whose dots sit in the two upper spaces (a bass clef's), and
% heads a fourth or a sixth apart on a stroke that carries an up stem and a down stem (a treble
% clef's height).
\include "common.ily"
\score {
  <<
    \new Staff {
      \clef treble \time 4/4
      \stemDown <b' d''>4. <b' d''>8 <a' c''>4 <g' b'>4 |
      <g' b' d''>4. <fis' a' c''>8 <g' b'>2 |
      <b' dis''>4. <a' c''>8 <f' a' c'' f''>4. <e' g' c''>8 | \stemNeutral
      << { c''4 b' a' g' } \\ { a'2 f'2 } >> |
      << { f''4 e'' d'' c'' } \\ { d''2 a'2 } >> \bar "|."
    }
    \new Staff {
      \clef bass \time 4/4
      \stemDown <d f>4. <d f>8 <c e>4 <b, d>4 |
      <b, d f>4. <a, c e>8 <b, d>2 |
      <d fis>4. <c e>8 <a, c e a>4. <g, b, e>8 | \stemNeutral
      << { e4 d c b, } \\ { c2 a,2 } >> |
      << { a4 g f e } \\ { f2 c2 } >> \bar "|."
    }
  >>
  \layout {}
  \midi { \tempo 4 = 120 }
}
