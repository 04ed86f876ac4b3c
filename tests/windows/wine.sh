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
# the temporary folder, which goes with the rest of it. Wine's first start
# also makes menus, desktop entries and MIME types for the user; Wine is
# given a HOME and XDG folders inside the temporary folder too, so that the
# tests write nothing into the real HOME.
#
# Should whoever ran 'setup' (ctest) go away without running 'cleanup',
# a watcher started by 'setup' stops the wineserver and deletes the folder.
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

# Point Wine at the prefix in the folder $1, and at the TMPDIR and the home
# folders beside it.
use_folder() {
  WINEPREFIX=$1/prefix
  TMPDIR=$1/tmp
  HOME=$1/home
  XDG_CONFIG_HOME=$HOME/.config
  XDG_DATA_HOME=$HOME/.local/share
  XDG_CACHE_HOME=$HOME/.cache
  export WINEPREFIX TMPDIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
}

# Stop the wineserver of the prefix in the folder $1 and delete the folder.
# Only a folder made by 'setup' is deleted.
remove_folder() {
  case "$1" in
    */sq_stack-wine.*)
      if [ -d "$1" ]; then
        (
          use_folder "$1"
          timeout 30 "$wineserver" -k 2>/dev/null || true
          timeout 30 "$wineserver" -w 2>/dev/null || true
        )
        rm -rf "$1"
      fi
      ;;
    *) echo "wine.sh: not deleting '$1', which setup did not make" >&2 ;;
  esac
}

# remove_folder on the folder recorded in STATE, if any, and stop its watcher.
remove_recorded_folder() {
  [ -s "$state" ] || return 0
  folder=$(cat "$state")
  if [ -s "$folder/watcher.pid" ]; then
    kill "$(cat "$folder/watcher.pid")" 2>/dev/null || true
  fi
  remove_folder "$folder"
  rm -f "$state"
}

case "$action" in
  setup)
    remove_recorded_folder
    folder=$(mktemp -d "${TMPDIR:-/tmp}/sq_stack-wine.XXXXXX")
    printf '%s\n' "$folder" >"$state"
    # The watcher, in a session of its own so that a kill of this script's
    # process tree does not reach it.
    setsid "$0" "$state" watch "$PPID" "$folder" </dev/null >/dev/null 2>&1 &
    echo $! >"$folder/watcher.pid"
    use_folder "$folder"
    mkdir "$WINEPREFIX" "$TMPDIR" "$HOME"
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
    remove_recorded_folder
    ;;
  watch)
    # wine.sh STATE watch PID FOLDER: while the folder is there, wait for
    # process PID to end; then remove the folder if it is still there.
    while [ -d "$2" ] && kill -0 "$1" 2>/dev/null; do
      sleep 1
    done
    remove_folder "$2"
    ;;
  *)
    echo "wine.sh: unknown action '$action' (setup, run or cleanup)" >&2
    exit 2
    ;;
esac
