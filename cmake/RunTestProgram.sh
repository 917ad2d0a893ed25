#!/usr/bin/env bash
# usage: RunTestProgram.sh EXECUTABLE RUN_FOLDER [ARGUMENTS...]
#
# Runs a test executable from a program folder of its own. The terminal forms its settings,
# data and log paths from the running program's path (Data/QtEtfConfig.data, Data/<account>/,
# log/ ...), so test programs started from one shared folder would write the same files; here
# each run starts from a hard link of its executable in RUN_FOLDER (a symbolic link would not
# do: the program's path is read through /proc/self/exe, which resolves it). The executables
# and folders beside the original (probes, child processes, test plug-ins) are linked too;
# Data/, config/ and log/ are not: the run begins with an empty Data/ (the module's settings
# files go there; an installed program folder always has one) and no config/ or log/.
# The named-mutex lock files go to RUN_FOLDER/runtime. The folder is emptied when the run
# starts and kept afterwards, for a look at what the run wrote.
set -euo pipefail

executable="$1"
run="$2"
shift 2
origin="$(dirname "$executable")"

# the tests find the program folder as bin/ beside their own folder
runs="$(dirname "$run")"
mkdir -p "$runs"
if [[ -d "$origin/../bin" && ! -e "$runs/bin" ]]; then
    ln -s "$(cd "$origin/../bin" && pwd)" "$runs/bin" 2>/dev/null || [[ -e "$runs/bin" ]]
fi

rm -rf "$run"
mkdir -p "$run/runtime" "$run/Data"
chmod 700 "$run/runtime"
for entry in "$origin"/*; do
    name="$(basename "$entry")"
    case "$name" in
        Data | config | log) continue ;;
    esac
    if [[ -d "$entry" ]]; then
        ln -s "$entry" "$run/$name"
    elif [[ -f "$entry" && -x "$entry" ]]; then
        ln "$entry" "$run/$name" 2>/dev/null || cp -p "$entry" "$run/$name"
    fi
done

export XDG_RUNTIME_DIR="$run/runtime"
exec "$run/$(basename "$executable")" "$@"
