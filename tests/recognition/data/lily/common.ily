% The page every fixture is engraved on: A4, no indent, no tagline, full lines.
\version "2.24.0"
#(set-default-paper-size "a4")
\paper {
  indent = 0
  tagline = ##f
  ragged-right = ##f
  ragged-last = ##f
  ragged-last-bottom = ##t
  print-page-number = ##f
}
\header { tagline = ##f }
