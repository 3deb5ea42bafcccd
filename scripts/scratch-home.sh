# Sourced by the scripts that run a program in a throw-away home: gives the shell a
# home and XDG folders under a fresh scratch folder ($scratch), removed when the shell
# exits. $scratch_prefix: the scratch folder's name prefix.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/${scratch_prefix:-corvane}.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
