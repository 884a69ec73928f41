#!/usr/bin/env bash
# The command-line interface that other tools rely on: outputs, exit codes, messages.
set -u
qm=${QM_CLI:?QM_CLI must name the quarrymink binary}
passed=0 failed=0
# The database checks prepare and inspect their databases with the sqlite3 program.
if ! command -v sqlite3 >/dev/null; then
    echo "SKIPPED: the sqlite3 program is missing (install sqlite3, as scripts/install-deps.sh does)"
    [[ ${CI:-} == true ]] && exit 1 || exit 77
fi

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then passed=$((passed + 1)); else
        failed=$((failed + 1)); printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"; fi
}

# The README's examples (run by readme_test) show the keys of smith and smyth and an alignment.
check "code max-length" "$(printf '\002rr:5')" "$("$qm" code --max-length 5 smith)"
check "code stdin" "$("$qm" code smith kate)" "$(printf 'smith\r\nkate\n' | "$qm" code -)"
check "soundex" "$(printf '253\n\n6163')" "$("$qm" soundex smith aaa Robert)"

expect_usage_error() {  # NAME ARGS...
    local name=$1; shift
    local err; err=$("$qm" "$@" 2>&1 >/dev/null); local rc=$?
    check "$name: status 2, one line" "2 1" "$rc $(printf '%s\n' "$err" | wc -l | tr -d ' ')"
}
expect_usage_error "no command"
expect_usage_error "code bad compare" code --compare x smith
expect_usage_error "align max range" align a b 256
expect_usage_error "align too long" align "$(head -c 1001 /dev/zero | tr '\0' a)" b 100
check "align longest" "0" "$("$qm" align "$(head -c 1000 /dev/zero | tr '\0' a)" b 100 | cut -d' ' -f1)"
expect_usage_error "invalid utf-8" code "$(printf 'sm\377th')"
err=$(printf 'ok\n\377\n' | "$qm" code - 2>&1 >/dev/null); rc=$?
check "invalid utf-8 stdin: status 2, names line 2" "2 1" "$rc $(grep -c 'line 2' <<<"$err")"

check "version" "quarrymink $(sed -nE 's/^project\(Quarrymink VERSION ([0-9.]+).*/\1/p' "${QM_PROJECT_FILE:-/dev/null}")" \
    "$("$qm" --version)"
for cmd in "" code soundex align search recode makedb; do "$qm" $cmd --help &>/dev/null; check "help $cmd" 0 $?; done

# Output that cannot be written is a failure, with a message.
err=$("$qm" code smith 2>&1 >/dev/full); rc=$?
check "output to a full disk" "1 1" "$rc $(grep -c 'cannot write the output' <<<"$err")"

check "100,000 lines on stdin" 100000 "$(seq 100000 | sed 's/^/smith/' | "$qm" code - | wc -l | tr -d ' ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '|Smith|Jones|Smythe|Catherine|Kathryn|Smyth' > "$work/names.txt"
"$qm" makedb "$work/names.txt" "$work/names.db" 2>/dev/null; check "makedb status" 0 "$?"
search=("$qm" search "$work/names.db" --table NameData --key Key --text Name --id Ident)
check "search finds Smith for smyth" "$(printf '385\t1\tSmith')" "$("${search[@]}" smyth 2>/dev/null | head -1)"
check "search json" '[{"score": 385, "id": 1, "text": "Smith"},' "$("${search[@]}" --json smyth 2>/dev/null | head -1)"
check "search in the database falls back on SQLite" "$("${search[@]}" smyth 2>/dev/null)" \
    "$("${search[@]}" --in-database smyth 2>/dev/null)"
check "makedb to PostgreSQL without a server" 1 \
    "$("$qm" makedb "$work/names.txt" "host=/nonexistent password=hush dbname=x" >/dev/null 2>&1; echo $?)"
err=$("${search[@]}" --table Nowhere smyth 2>&1 >/dev/null); rc=$?
check "unknown table" "1 QMError: no such table: Nowhere" "$rc $err"
# Names and filters that would run statements of their own, or widen the search.
sqlite3 "$work/names.db" "CREATE TABLE canary (x INTEGER); INSERT INTO canary VALUES (1), (2), (3)"
for bad in "--table=NameData; DROP TABLE canary; --" "--filter=1=1) OR (1=1" "--key=Key] GLOB '*' OR [Key"; do
    err=$("${search[@]}" "${bad%%=*}" "${bad#*=}" smyth 2>&1 >/dev/null); rc=$?
    check "refused on one line: $bad" "1 1" "$rc $(wc -l <<<"$err" | tr -d ' ')"
done
"$qm" recode "$work/names.db" --table "NameData; DELETE FROM canary" --key Key --text Name 2>/dev/null; rc=$?
check "stacked table name refused, canary survives" "1 3" "$rc $(sqlite3 "$work/names.db" "SELECT count(*) FROM canary")"
check "filter of the host" "$(printf '385\t6\tSmyth')" "$("${search[@]}" --filter "Name LIKE 'Smy*'" smyth 2>/dev/null | head -1)"
# A search never writes: a rollback-journal database stays byte-identical, without a log.
cp "$work/names.db" "$work/rollback.db"
sqlite3 "$work/rollback.db" "PRAGMA journal_mode = DELETE" >/dev/null
cp "$work/rollback.db" "$work/rollback.before"
"$qm" search "$work/rollback.db" --table NameData --key Key --text Name --id Ident smyth >/dev/null 2>&1; rc=$?
check "rollback-journal database unchanged" "0 same" "$rc $(cmp -s "$work/rollback.db" "$work/rollback.before" && echo same)"
# Read-only databases in a read-only folder, searched by a user who may not write there (as root: nobody).
mkdir "$work/ro" && cp "$work/names.db" "$work/ro/wal.db" && cp "$work/rollback.db" "$work/ro/rollback.db"
chmod 444 "$work/ro/"*.db && chmod 555 "$work/ro" && chmod 755 "$work"
as_user=(); [[ $(id -u) -ne 0 ]] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
for db in wal rollback; do
    check "read-only $db database" Smith "$("${as_user[@]}" "${search[@]/names.db/ro/$db.db}" smyth 2>/dev/null | head -1 | cut -f3)"
done
check "nothing written in the read-only folder" 2 "$(ls "$work/ro" | wc -l | tr -d ' ')"
chmod 755 "$work/ro"
# A mistyped connection string is not shown with its password.
err=$("${search[@]/$work\/names.db/postgresq://user:secret@localhost/db}" smyth 2>&1)
check "password not shown" 0 "$(grep -c secret <<<"$err")"
expect_usage_error "search bad compare" search "$work/names.db" --table NameData --key Key --text Name --id Ident --compare 9 x
# Keys of another version: warned and refused, searched as they are, or recoded.
sqlite3 "$work/names.db" "UPDATE NameData SET Key = char(1) || substr(Key, 2)"
"${search[@]}" smyth >/dev/null 2>&1; check "old keys refused" 1 "$?"
for answer in --continue --recode ""; do  # the last: recoded for good
    check "old keys [$answer]" "Smith" "$("${search[@]}" $answer smyth 2>/dev/null | head -1 | cut -f3)"
done
sqlite3 "$work/names.db" "UPDATE NameData SET Key = 'x'"
"$qm" recode "$work/names.db" --table NameData --key Key --text Name; rc=$?
check "recode rewrote keys" "0 0" "$rc $(sqlite3 "$work/names.db" "SELECT count(*) FROM NameData WHERE Key = 'x'")"
printf '|%s' "$(printf 'x%.0s' {1..60})" > "$work/long.txt"
"$qm" makedb "$work/long.txt" "$work/long.db" 2>/dev/null; rc=$?
check "too long a name: no partial database" "1 no" "$rc $([[ -e $work/long.db || -e $work/long.db.building ]] && echo yes || echo no)"
"$qm" makedb "$work/missing.txt" "$work/m.db" 2>/dev/null; check "missing word list" 1 "$?"
# A text with no sounds says so; texts that hold separators stay one field of one line.
for blank in "" "   "; do
    out=$("${search[@]}" "$blank" 2>"$work/err"); rc=$?
    check "search blank [$blank]" "0||quarrymink search: the text has no sounds to search for" "$rc|$out|$(cat "$work/err")"
done
sqlite3 "$work/names.db" "UPDATE NameData SET Name = 'Sm' || char(9) || 'i\' || char(13, 10) || 'th' WHERE Name = 'Smith'"
check "search escapes separators" "$(printf '385\t1\tSm\\ti\\\\\\r\\nth')" "$("${search[@]}" smyth 2>/dev/null | head -1)"
check "search json keeps separators" '"text": "Sm\u0009i\\\u000d\u000ath"},' "$("${search[@]}" --json smyth 2>/dev/null | head -1 | grep -o '"text".*')"
# makedb never loses a database: a folder as the list, or an existing file, is refused.
cp "$work/names.db" "$work/keep.db"
"$qm" makedb --replace "$work" "$work/names.db" 2>/dev/null; check "makedb refuses a folder" 1 "$?"
"$qm" makedb "$work/names.txt" "$work/names.db" 2>/dev/null; check "makedb refuses an existing file" 1 "$?"
check "refused makedb left the database" same "$(cmp -s "$work/names.db" "$work/keep.db" && echo same)"
printf 'Smith\r\nJones\n\nSmyth\n' > "$work/lines.txt"
# --replace while another connection writes: the database stays sound, and its writer goes on.
{ echo ".timeout 5000"; for i in $(seq 200); do echo "INSERT INTO NameData (Key, Name) VALUES ('x', 'w$i');"; sleep 0.005; done; } |
    sqlite3 "$work/names.db" 2>/dev/null &
writer=$!
sleep 0.2
"$qm" makedb --replace "$work/lines.txt" "$work/names.db" 2>/dev/null; rc=$?
wait "$writer"
check "makedb --replace, database sound" "0 ok" "$rc $(sqlite3 "$work/names.db" "PRAGMA integrity_check")"
check "replaced database holds the new list" 3 "$(sqlite3 "$work/names.db" "SELECT count(*) FROM NameData WHERE Key <> 'x'")"
check "nothing left of the build" 0 "$(ls "$work" | grep -c building)"

echo "cli: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
