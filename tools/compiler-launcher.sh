#!/bin/sh
# Runs a compile through ccache when it is installed, else runs it as it is.
# The cache outlives a clone on the same machine; paths below the checkout
# are hashed relative to it, so clones and worktrees share their hits.
if command -v ccache >/dev/null 2>&1; then
    CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "$0")/.." && pwd)}
    export CCACHE_BASEDIR
    exec ccache "$@"
fi
exec "$@"
