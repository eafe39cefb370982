#!/bin/bash
# Lists the quoted #include edges between the modules of a source tree and
# fails when they form a cycle or break a rule of the platform layer's
# rooms (below). A module is a .cpp file and its .hpp taken
# as one (flow/sequence.cpp and flow/sequence.hpp are "flow/sequence"); an
# include is looked for beside the including file, then at the tree's top,
# as the compiler does with the tree as an include folder.
# Prints every edge, then the modules layer by layer: layer 0 includes
# nothing of the tree, layer n only modules of lower layers; then the
# modules folder by folder.
#
# The rooms' rules, each broken include printed as a "RULE" line:
#   drawing layer   platform/graphics/ includes nothing outside itself, and
#                   of the system's headers only the C++ library's (names
#                   without a dot or a slash) and the compiler's vector
#                   intrinsics (*intrin.h): no OS, no display, no backend
#   game            flow/, picture/, quiz/ include no backend
#                   (platform/sdl/, platform/web/, platform/headless/) and
#                   no PNG files (platform/png/)
#   backends        platform/sdl/, platform/web/, platform/headless/ include
#                   no game folder
#   seam            the files of platform/ itself include no backend, no
#                   PNG files and no game folder
# usage: include_layers.sh SOURCE_DIR   (exit 0: no cycle and every rule
#                                        kept, 1: a cycle or a broken rule)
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
layers_status=$?

modules=$(find . -name '*.cpp' -o -name '*.hpp' | sed 's|^\./||; s|\.[ch]pp$||' | sort -u)
echo "modules by folder:"
echo "$modules" | awk '{ d = $0; sub(/\/[^\/]*$/, "", d); if (d == $0) d = "."; n = $0; sub(/^.*\//, "", n)
                        line[d] = line[d] " " n } END { for (d in line) printf "  %s:%s\n", d, line[d] }' | sort

# The folder a module lies in, as the rules name it.
room_of() {
    case $1 in
        platform/graphics/*) echo drawing ;;
        platform/sdl/* | platform/web/* | platform/headless/*) echo backend ;;
        platform/png/*) echo png ;;
        platform/*/*) echo other ;;
        platform/*) echo seam ;;
        flow/* | picture/* | quiz/*) echo game ;;
        *) echo other ;;
    esac
}

broken=0
rule() { echo "RULE $1: $2"; broken=1; }
while read -r from to; do
    [ -n "$from" ] || continue
    a=$(room_of "$from"); b=$(room_of "$to")
    case $a:$b in
        drawing:drawing) ;;
        drawing:*) rule "the drawing layer includes nothing outside itself" "$from -> $to" ;;
        game:backend | game:png) rule "no game folder includes a backend or PNG files" "$from -> $to" ;;
        backend:game) rule "no backend includes a game folder" "$from -> $to" ;;
        seam:backend | seam:png | seam:game) rule "the seam includes no backend, PNG files or game folder" "$from -> $to" ;;
    esac
done <<<"$edges"
# The drawing layer's system headers: the C++ library's only.
if [ -d platform/graphics ]; then
    while IFS=: read -r file header; do
        rule "the drawing layer includes only the C++ library's and the compiler's headers" "${file%.*} -> <$header>"
    done < <(find platform/graphics -name '*.cpp' -o -name '*.hpp' | sort | while read -r file; do
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file" |
            grep '[./]' | grep -v 'intrin\.h$' | sed "s|^|$file:|"
    done)
fi
[ "$broken" -eq 0 ] && echo "every rule of the rooms kept"
[ "$layers_status" -eq 0 ] && [ "$broken" -eq 0 ]
