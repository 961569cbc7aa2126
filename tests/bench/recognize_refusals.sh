#!/usr/bin/env bash
# The benchmark's recogniser refuses a wrong command line, a page file that is not there and one
# that is no page image: each with its exit status, a message naming the cause, and no files.
#   recognize_refusals.sh PATH/TO/lyrano_recognize
set -uo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
echo "not a picture" >"$work/notes.tif"
# a white 8 x 8 page, a 1-bit BMP file at 300 dpi
{
    printf 'BM\x5e\0\0\0\0\0\0\0\x3e\0\0\0'
    printf '\x28\0\0\0\x08\0\0\0\x08\0\0\0\x01\0\x01\0\0\0\0\0\x20\0\0\0'
    printf '\x23\x2e\0\0\x23\x2e\0\0\x02\0\0\0\0\0\0\0'
    printf '\0\0\0\0\xff\xff\xff\0'
    for _ in 1 2 3 4 5 6 7 8; do printf '\xff\xff\xff\xff'; done
} >"$work/page.bmp"
failed=0

# expect STATUS PATTERN ARGS...: the exit status is STATUS and the error output matches PATTERN.
expect() {
    local status="$1" pattern="$2"
    shift 2
    "$program" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [[ $got -ne $status ]] || ! grep -q -- "$pattern" "$work/err"; then
        echo "FAILED: lyrano_recognize $* gave status $got (wanted $status) and said:" >&2
        cat "$work/err" >&2
        failed=1
    fi
    if [[ -e "$work/out.mid" || -e "$work/out.enf" ]]; then
        echo "FAILED: lyrano_recognize $* left files" >&2
        failed=1
    fi
}

expect 2 "usage: lyrano_recognize OUT.mid PAGE" "$work/out.mid"
expect 1 "lyrano_recognize: $work/missing.tif: no such file" "$work/out.mid" "$work/missing.tif"
# the page files are checked before anything starts, the first missing one named
expect 1 "lyrano_recognize: $work/missing.bmp: no such file" "$work/out.mid" "$work/notes.tif" "$work/missing.bmp"
expect 1 "lyrano_recognize: $work/none: no such folder" "$work/none/out.mid" "$work/notes.tif"
# the recognition dialog refuses the file with the program's own message about it, and nothing
# is begun (no other message follows)
expect 1 "lyrano_recognize: no score was made: $work/notes.tif: [^;]*$" "$work/out.mid" "$work/notes.tif"
# ... also after a page it took
expect 1 "lyrano_recognize: no score was made: $work/notes.tif: [^;]*$" "$work/out.mid" "$work/page.bmp" \
    "$work/notes.tif"
exit $failed
