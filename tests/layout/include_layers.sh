#!/bin/bash
# Lists the quoted #include edges between the modules of a source tree and
# fails when they form a cycle. A module is a .cpp file and its .hpp taken
# as one (flow/sequence.cpp and flow/sequence.hpp are "flow/sequence"); an
# include is looked for beside the including file, then at the tree's top,
# as the compiler does with the tree as an include folder.
# Prints every edge, then the modules layer by layer: layer 0 includes
# nothing of the tree, layer n only modules of lower layers.
# usage: include_layers.sh SOURCE_DIR       (exit 0: no cycle, 1: a cycle)
set -u
root=${1:?usage: include_layers.sh SOURCE_DIR}
cd "$root" || exit 2

edges=$(
    find . -name '*.cpp' -o -name '*.hpp' | sed 's|^\./||' | sort | while read -r file; do
        from=${file%.*}
        dir=$(dirname "$file")
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r inc; do
            if [ -e "$dir/$inc" ]; then target=$(realpath -m --relative-to=. "$dir/$inc")
            elif [ -e "$inc" ]; then target=$inc
            else continue; fi  # not of this tree
            to=${target%.*}
            [ "$to" != "$from" ] && echo "$from $to"
        done
    done | sort -u
)

echo "include edges (module -> module it includes):"
echo "$edges" | awk 'NF { printf "  %s -> %s\n", $1, $2 }'

# Layers by repeated peeling: a module whose includes are all placed goes
# into the next layer. Modules left over when nothing more can be placed lie
# on or above a cycle.
echo "$edges" | awk '
    NF { out[$1] = out[$1] " " $2; node[$1]; node[$2] }
    END {
        placed = 0; total = length(node)
        for (layer = 0; placed < total; ++layer) {
            line = ""
            for (n in node) {
                if (n in level) continue
                ok = 1; k = split(out[n], to, " ")
                for (i = 1; i <= k; ++i) if (!(to[i] in level) || level[to[i]] == layer) { ok = 0; break }
                if (ok) { fresh[n] = 1 }
            }
            if (length(fresh) == 0) break
            for (n in fresh) { level[n] = layer; line = line " " n; ++placed }
            delete fresh
            cmd = "tr \" \" \"\\n\" | sort | tr \"\\n\" \" \""
            printf "layer %d:", layer; printf "%s", line | cmd; close(cmd); printf "\n"
        }
        if (placed < total) {
            # Of the modules left, drop those that no module left includes:
            # they stand above a cycle; the rest lie on one.
            for (n in node) if (!(n in level)) left[n] = 1
            do {
                dropped = 0
                for (n in left) in_count[n] = 0
                for (n in left) { k = split(out[n], to, " "); for (i = 1; i <= k; ++i) if (to[i] in left) ++in_count[to[i]] }
                for (n in left) if (in_count[n] == 0) { delete left[n]; dropped = 1 }
                delete in_count
            } while (dropped)
            printf "CYCLE among:"
            cmd = "tr \" \" \"\\n\" | sort | tr \"\\n\" \" \""
            line = ""; for (n in left) line = line " " n
            printf "%s", line | cmd; close(cmd); printf "\n"
            exit 1
        }
        printf "no cycle: %d modules in %d layers\n", total, layer
    }'
