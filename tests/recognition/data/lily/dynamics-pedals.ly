% Dynamics marks p, pp, mp, mf, f, ff, fp and sf under single notes, and pedal marks (Ped. and
% the release star) under the staff.
\include "common.ily"
\score {
  \relative c'' {
    \clef treble \time 4/4
    c2\p d\pp | e\mp f\mf | g\f a\ff | b\fp c\sf |
    c,,2\sustainOn d\sustainOff | e\sustainOn f\sustainOff | g1 \bar "|."
  }
  \layout {}
  \midi { \tempo 4 = 120 }
}
