#!/bin/sh
# wine.sh -- a Wine prefix of the tests' own, in a temporary folder, for
# running sq_stack.exe under Wine.
#
#   wine.sh STATE setup           make a new folder with a prefix in it and start
#                                 the prefix's wineserver; the folder's path goes
#                                 to STATE
#   wine.sh STATE run PROGRAM...  run a Windows program in that prefix
#   wine.sh STATE cleanup         stop the prefix's wineserver and delete the folder
#
# Wine's server keeps its socket in a folder of its own under TMPDIR and
# leaves that folder behind when it stops, so Wine is given a TMPDIR inside
# the temporary folder, which goes with the rest of it.
#
# SQ_STACK_WINE and SQ_STACK_WINESERVER name the programs (default: wine and
# wineserver from PATH). Wine's own messages are switched off (WINEDEBUG=-all).
set -eu

state=$1
action=$2
shift 2
wine=${SQ_STACK_WINE:-wine}
wineserver=${SQ_STACK_WINESERVER:-wineserver}
export WINEDEBUG=-all

# Print the folder recorded in STATE, or fail when there is none.
recorded_folder() {
  if [ ! -s "$state" ]; then
    echo "wine.sh: no Wine prefix recorded in $state (run 'setup' first)" >&2
    exit 1
  fi
  cat "$state"
}

# Point Wine at the prefix in the folder $1, and at the TMPDIR beside it.
use_folder() {
  WINEPREFIX=$1/prefix
  TMPDIR=$1/tmp
  export WINEPREFIX TMPDIR
}

# Stop the prefix's wineserver and delete the folder recorded in STATE, if
# any. Only a folder made by 'setup' is deleted.
remove_folder() {
  [ -s "$state" ] || return 0
  folder=$(cat "$state")
  case "$folder" in
    */sq_stack-wine.*)
      if [ -d "$folder" ]; then
        (
          use_folder "$folder"
          "$wineserver" -k 2>/dev/null || true
          "$wineserver" -w 2>/dev/null || true
        )
        rm -rf "$folder"
      fi
      ;;
    *) echo "wine.sh: not deleting '$folder', which setup did not make" >&2 ;;
  esac
  rm -f "$state"
}

case "$action" in
  setup)
    remove_folder
    folder=$(mktemp -d "${TMPDIR:-/tmp}/sq_stack-wine.XXXXXX")
    printf '%s\n' "$folder" >"$state"
    use_folder "$folder"
    mkdir "$WINEPREFIX" "$TMPDIR"
    # A wineserver that stays up until 'cleanup'. A server that Wine starts
    # by itself inherits the output pipes of the program that started it and
    # keeps them open for seconds after the program has ended, so a reader
    # waiting for the end of the output would wait for the server too.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    # The first start of a prefix builds it, which takes a while. Wine's .NET
    # and HTML engines are switched off so that nothing is offered for
    # download; the program needs neither. The Windows services that this
    # starts stay up with the server and keep its output open, so it goes to
    # a log rather than to whoever runs this script.
    log=$folder/wineboot.log
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init </dev/null >"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
    ;;
  run)
    use_folder "$(recorded_folder)"
    exec "$wine" "$@"
    ;;
  cleanup)
    remove_folder
    ;;
  *)
    echo "wine.sh: unknown action '$action' (setup, run or cleanup)" >&2
    exit 2
    ;;
esac
