#!/usr/bin/env bash
# Checks that every #include runs with the layering:
#   platform <- support <- lld (device <- settings <- core) <- hal <- ui, buttonhal;
#   sim uses only the platform; interfaces/ (definitions shared between modules) only the platform.
# testing/hal/ (the fake HAL over the real settings engine) is built on support/ and lld/;
# testing/stack/ (which lays and loads the deliverables) binds scanlld through interfaces/.
# Tests may also use testing/ (the platform's tests not testing/support/, which is built on
# support/), the driver's tests the simulated scanner, the support library's and the panel's
# tests the stand-ins they install; nothing outside a tests folder reaches into one or into
# testing/, but the fuzz targets (fuzz/, on top of everything) use testing/'s fixtures too.
# kernel32 does not include the COM runtime, and winapi/ holds definitions only: winapi/ and the C++ library.
# support/ may use interfaces/, the definitions of the outside components it talks to.
# Prints each offending line and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform support lld hal ui buttonhal sim interfaces tools testing fuzz)
existing=()
for d in "${layers[@]}"; do
  [ -d "$d" ] && existing+=("$d")
done

# The C++ library's headers that winapi/ may use.
cxx_headers=" algorithm array atomic bit cassert cctype cerrno charconv climits cstddef cstdint cstdio "
cxx_headers+=" cstdlib cstring cwchar functional initializer_list iterator limits memory new optional string "
cxx_headers+=" string_view tuple type_traits utility vector "

# kernel32's files may not include these: the COM runtime and the umbrellas that pull it in.
com_paths=(platform/ole32/ platform/oleaut32/ platform/atl/ platform/comsupp/ platform/com.h
           platform/win32.h)

in_tests() { [[ "/${1%/*}/" =~ /[^/]*tests/ ]]; }

# True when $1 starts with one of the remaining arguments.
starts_with_any() {
  local path=$1 prefix
  shift
  for prefix in "$@"; do
    [[ "$path" == "$prefix"* ]] && return 0
  done
  return 1
}

# The folders a file may include from, by the layer it sits in, into $allowed.
allowed_for() {
  case "$1" in
    platform/*)         allowed="platform/" ;;
    interfaces/*)       allowed="platform/ interfaces/" ;;
    support/*)          allowed="platform/ interfaces/ support/" ;;
    lld/device/*)       allowed="platform/ interfaces/ support/ lld/device/" ;;
    lld/settings/*)     allowed="platform/ interfaces/ support/ lld/device/ lld/settings/" ;;
    lld/core/*)         allowed="platform/ interfaces/ support/ lld/" ;;
    hal/*)              allowed="platform/ interfaces/ support/ lld/ hal/" ;;
    ui/*)               allowed="platform/ interfaces/ support/ lld/ hal/ ui/" ;;
    buttonhal/*)        allowed="platform/ interfaces/ support/ lld/ hal/ buttonhal/" ;;
    sim/*)              allowed="platform/ sim/" ;;
    testing/support/*)  allowed="platform/ interfaces/ support/ testing/" ;;
    testing/hal/*)      allowed="platform/ interfaces/ support/ lld/ testing/" ;;
    testing/sim/*)      allowed="platform/ sim/ testing/" ;;
    testing/stack/*)    allowed="platform/ interfaces/ testing/" ;;
    testing/*)          allowed="platform/ testing/" ;;
    *)                  allowed="" ;;
  esac
}

# What a tests folder of the layer may use besides its layer, into $extras: fixtures, and for the
# driver the simulated scanner, for the support library's sink, the button adapter and the panel
# (which reads the service's log lines) the stand-ins they install.
test_extras_for() {
  case "$1" in
    platform/*)           extras="testing/" ;;
    support/*)            extras="testing/ tools/standins/" ;;
    lld/*|hal/*)          extras="testing/ sim/" ;;
    ui/*)                 extras="testing/ sim/ tools/standins/" ;;
    buttonhal/*)          extras="testing/ sim/ tools/standins/" ;;
    sim/*)                extras="testing/" ;;
    *)                    extras="" ;;
  esac
}

# Sets $reason to why $1 may not include $2 (a quoted include resolved against the root).
quoted_violation() {
  local file=$1 target=$2 top=${2%%/*}
  local file_in_tests=0
  in_tests "$file" && file_in_tests=1

  if [ $file_in_tests -eq 0 ] && in_tests "$target"; then
    reason="only tests include a tests folder"; return
  fi
  if [ $file_in_tests -eq 0 ] && [[ "$target" == testing/* && "$file" != testing/* && "$file" != fuzz/* ]]; then
    reason="only tests and fuzz targets include testing/"; return
  fi
  if [[ "$file" == platform/kernel32/* ]] && starts_with_any "$target" "${com_paths[@]}"; then
    reason="kernel32 does not include the COM runtime"; return
  fi
  if [[ "$file" == platform/winapi/* && $file_in_tests -eq 0 && "$target" != platform/winapi/* ]]; then
    reason="winapi/ includes only winapi/ and the C++ library"; return
  fi
  if [[ "$file" == platform/* && "$target" == testing/support/* ]]; then
    reason="the platform's tests do not use support/ fixtures"; return
  fi
  if [[ "$file" == testing/* && "$file" != testing/support/* && "$target" == testing/support/* ]]; then
    reason="the platform's fixtures do not use support/ fixtures"; return
  fi

  # Headers from outside the project (quoted by habit) are not part of the layering.
  local is_ours=0 d
  for d in "${layers[@]}"; do
    [ "$top" = "$d" ] && is_ours=1
  done
  [ $is_ours -eq 1 ] || return 0

  allowed_for "$file"
  # tools/ are programs on top of everything.
  [ -n "$allowed" ] || return 0
  if [ $file_in_tests -eq 1 ]; then
    test_extras_for "$file"
    allowed="$allowed $extras"
  fi
  # shellcheck disable=SC2086
  starts_with_any "$target" $allowed && return 0
  local layer=${file%%/*}
  [[ "$file" == lld/* || "$file" == testing/support/* ]] && layer=${file%/"${file#*/*/}"}
  reason="$layer does not include ${target%/*}/"
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
failures=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ "$text" =~ $include_re ]] || continue
  kind=${BASH_REMATCH[1]}
  name=${BASH_REMATCH[2]}
  reason=
  if [ "$kind" = "<" ]; then
    if [[ "$file" == platform/winapi/* ]] && ! in_tests "$file" && [[ "$cxx_headers" != *" $name "* ]]; then
      reason="winapi/ includes only winapi/ and the C++ library"
    fi
  else
    target=$name
    [[ "$name" == */* ]] || target="${file%/*}/$name"
    quoted_violation "$file" "$target"
  fi
  if [ -n "$reason" ]; then
    echo "$file:$line: $text    <- $reason"
    failures=$((failures + 1))
  fi
done < <(find "${existing[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \
           -o -name '*.c' -o -name '*.inl' \) -print0 | sort -z | xargs -0 grep -nH -E "$include_re")

if [ $failures -gt 0 ]; then
  echo "check-layers: $failures include(s) against the layering" >&2
  exit 1
fi
echo "check-layers: includes follow the layering"
