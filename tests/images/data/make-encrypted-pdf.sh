#!/usr/bin/env bash
# Makes encrypted.pdf: a two-page PDF that opens only with its user password ("lyrano"), written
# by Ghostscript's PDF writer (the ghostscript package) from a hand-written PDF.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/plain.pdf" <<'PDF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj
4 0 obj << /Length 44 >> stream
4 w 72 700 m 540 700 l S 72 600 m 540 600 l S
endstream endobj
5 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj
trailer << /Root 1 0 R >>
%%EOF
PDF
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOwnerPassword=halvorn -sUserPassword=lyrano \
  -dEncryptionR=3 -dKeyLength=128 -sOutputFile=encrypted.pdf "$work/plain.pdf"
