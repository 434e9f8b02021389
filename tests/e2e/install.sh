# The installed program: the build installed under a temporary DESTDIR and
# started from another directory finds its help texts and demonstrations in
# share/trainer8080 (copies changed there show that they come from there,
# not from the build tree), and saves into its current directory.
set -u
BUILD="$1"
. "$(dirname "$0")/lib.bash"

root=$(mktemp -d)
trap 'rm -rf "$root"; e2e_cleanup' EXIT
DESTDIR="$root" cmake --install "$BUILD" --prefix /usr >/dev/null || e2e_fail "cmake --install failed"
for f in bin/trainer8080 bin/t8080 share/trainer8080/MENU.TXT share/trainer8080/JDDESJAT \
  share/trainer8080/JDDESJAT.TXT share/trainer8080/PER2.TXT \
  share/man/man1/trainer8080.1.gz share/man/man1/t8080.1.gz; do
  [ -f "$root/usr/$f" ] || e2e_fail "not installed: $f"
done
data="$root/usr/share/trainer8080"
{ printf 'INSTALLED COPY\r\n'; cat "$data/MOV.TXT"; } >"$data/MOV.new" && mv "$data/MOV.new" "$data/MOV.TXT"
cp "$data/JDDESJAT" "$data/JDZINST"

E2E_WS=$(mktemp -d)
e2e_launch "$E2E_WS" "$root/usr/bin/trainer8080"
e2e_begin_program 0800

# The help menu, then its first page.
e2e_keys F1
e2e_wait_for "Команды процессора 8080"
e2e_keys Enter
e2e_wait_for "ПЕРЕСЫЛКА ДАННЫХ"
e2e_wait_for "INSTALLED COPY"
e2e_keys Space
e2e_wait_gone "ПЕРЕСЫЛКА ДАННЫХ"
e2e_keys Escape
e2e_wait_gone "Команды процессора 8080"

# A program saved lands in the current directory.
e2e_type "hlt"
e2e_keys Enter
e2e_wait_for "0801"
e2e_keys F6
e2e_wait_for "Меню редактора"
e2e_keys F1
e2e_wait_for "Введите имя файла"
e2e_type "INST"
e2e_keys Enter
e2e_wait_for "Записано пpогpамма 1 байт"
e2e_keys Space F7
e2e_wait_exit
[ -f "$E2E_WS/ZJINST" ] || e2e_fail "the saved program is not in the current directory"

# A demonstration: the list holds the installed ones (not their remarks
# files); the first shows its installed remarks, then starts.
e2e_launch "$E2E_WS" "$root/usr/bin/trainer8080"
e2e_wait_for "F1-пpогpаммиpование"
e2e_keys F3
e2e_wait_for "ZINST"
e2e_expect_row 2 "CHETN"
e2e_keys Enter
e2e_wait_for "Демонстpационная пpогpамма CHETN"
e2e_keys Space
e2e_wait_for "КЛАВИШИ СИМУЛЯТОРА"
e2e_keys Space
e2e_wait_for "Pегистp пpизнаков"
e2e_expect_row 2 "0000    21"
e2e_keys F7
e2e_wait_for "F8 выполнить"
e2e_keys F7
e2e_wait_exit
echo "install: ok"
