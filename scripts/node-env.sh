# The Node and npm of the project's scripts and build steps, sourced by them: the system's where
# it fits the engines that the lock files of ui/ and tests/e2e/ record (scripts/node-engines.mjs),
# else the Node and npm pinned by tools/node/package-lock.json, which the system's npm installs
# into build/node on first use; that Node then comes first on PATH for the caller and what it
# starts, and the system's own stays as it is. scripts/with-node.sh runs one command with it.
#   source scripts/node-env.sh && use_project_node [--no-install]
# --no-install: a pinned Node that is needed but not installed yet is a failure (lint installs
# nothing). Returns non-zero, with the reason on stderr, when no fitting Node can be had.

project_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

use_project_node() {
  local install=1
  [[ ${1:-} == --no-install ]] && install=0
  local engines="$project_root/scripts/node-engines.mjs"
  local locks=("$project_root/ui/package-lock.json" "$project_root/tests/e2e/package-lock.json")
  local pinned="$project_root/build/node"
  local bin="$pinned/bin"

  # A calling script chose already; the choice is exported, so what it starts keeps it.
  if [[ -n ${VELMOR_NODE:-} && "$(command -v node)" == "$VELMOR_NODE" ]]; then
    return 0
  fi
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "node and npm are missing: run \`make deps\` (bash scripts/install-deps.sh)" >&2
    return 1
  fi
  local verdict status
  verdict="$(node "$engines" "${locks[@]}")" && status=0 || status=$?
  if ((status == 0)); then
    VELMOR_NODE="$(command -v node)"
    export VELMOR_NODE
    return 0
  fi
  ((status == 1)) || return 1

  if [[ ! -x $bin/node || ! -x $bin/npm ]]; then
    if ((!install)); then
      echo "${verdict%%$'\n'*}, and the Node pinned in tools/node is not installed in build/node:" \
        "run \`make deps\` (bash scripts/install-deps.sh)" >&2
      return 1
    fi
    echo "${verdict%%$'\n'*}: the build uses the Node and npm pinned in tools/node, installed into" \
      "build/node (the system's Node stays as it is)."
  fi
  if ((install)); then
    # The system's npm installs them; the folder is locked, since build steps may start together.
    mkdir -p "$pinned"
    local file
    for file in package.json package-lock.json .npmrc; do
      cmp -s "$project_root/tools/node/$file" "$pinned/$file" ||
        cp "$project_root/tools/node/$file" "$pinned/$file"
    done
    flock "$pinned/.install-lock" bash "$project_root/scripts/npm-install.sh" "$pinned" || return 1
    # The one Node package that this machine's processor takes (tools/node/.npmrc says why).
    local binaries=("$pinned"/node_modules/node-linux-*/bin/node)
    if [[ ! -x ${binaries[0]} ]]; then
      echo "build/node holds no Node for this machine ($(uname -m)): tools/node pins none for it" >&2
      return 1
    fi
    mkdir -p "$bin"
    ln -sfn "../${binaries[0]#"$pinned/"}" "$bin/node"
    ln -sfn ../node_modules/npm/bin/npm-cli.js "$bin/npm"
    ln -sfn ../node_modules/npm/bin/npx-cli.js "$bin/npx"
  fi

  # The official Node binary trusts only the certificates built into it, where Debian's reads the
  # system's store: the store's bundle is added to them. And npm looks for its global config under
  # its own prefix: it is pointed at the system npm's (asked once, as the system's npm is slow to
  # start), so that a cafile or a proxy set there holds.
  if [[ -z ${NODE_EXTRA_CA_CERTS:-} && -r /etc/ssl/certs/ca-certificates.crt ]]; then
    export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
  fi
  local globalconfig_note="$pinned/system-npm-globalconfig"
  if ((install)) && [[ ! -f $globalconfig_note ]]; then
    npm config get globalconfig >"$globalconfig_note" 2>/dev/null || : >"$globalconfig_note"
  fi
  if [[ -z ${npm_config_globalconfig:-} && -f $globalconfig_note ]]; then
    local globalconfig
    globalconfig="$(<"$globalconfig_note")"
    if [[ -f $globalconfig ]]; then
      export npm_config_globalconfig="$globalconfig"
    fi
  fi

  PATH="$bin:$PATH"
  export PATH
  if ! verdict="$(node "$engines" "${locks[@]}")"; then
    echo "The Node pinned in tools/node does not fit either: ${verdict%%$'\n'*}" >&2
    return 1
  fi
  VELMOR_NODE="$bin/node"
  export VELMOR_NODE
}
