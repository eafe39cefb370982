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
#                   no game folder and no other backend
#   PNG files       platform/png/ includes no backend and no game folder
#   output files    platform/output/ includes no backend, no PNG files and
#                   no game folder
#   seam            the files of platform/ itself include no backend, no
#                   PNG files and no game folder
#   plain files     platform/regular_file includes nothing else of the tree,
#                   so what reads plain files through it (PNG files, the
#                   tools) does not reach the seam by it
#   rooms           every folder of platform/ is one of those above
# Includes in angle brackets that name a file of the tree count as edges
# too, as the compiler finds them there.
# usage: include_layers.sh SOURCE_DIR   (exit 0: no cycle and every rule
#                                        kept, 1: a cycle or a broken rule)
set -u
root=${1:?usage: include_layers.sh SOURCE_DIR}
cd "$root" || exit 2

# An include's target in the tree, if it is of the tree: a quoted one is
# looked for beside the including file, then at the top; one in angle
# brackets at the top only, as the tree is an include folder too.
resolve() {  # DIR KIND INCLUDE
    if [ "$2" = quoted ] && [ -e "$1/$3" ]; then realpath -m --relative-to=. "$1/$3"
    elif [ -e "$3" ]; then echo "$3"; fi
}
# Every include of file, one a line: "quoted NAME" or "angle NAME".
includes_of() {
    sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quoted \1/p' \
        -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/angle \1/p' "$1"
}

edges=$(
    find . -name '*.cpp' -o -name '*.hpp' | sed 's|^\./||' | sort | while read -r file; do
        from=${file%.*}
        dir=$(dirname "$file")
        includes_of "$file" | while read -r kind inc; do
            target=$(resolve "$dir" "$kind" "$inc")
            [ -n "$target" ] || continue  # not of this tree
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

# The room a module lies in, as the rules name it: drawing, seam, plain
# (the plain files), png, output, a backend (sdl, web, headless), game, unknown (a folder of
# platform/ that no rule knows), or other (the executables' entries at the
# top).
room_of() {
    case $1 in
        platform/graphics/*) echo drawing ;;
        platform/sdl/*) echo sdl ;;
        platform/web/*) echo web ;;
        platform/headless/*) echo headless ;;
        platform/png/*) echo png ;;
        platform/output/*) echo output ;;
        platform/regular_file) echo plain ;;
        platform/*/*) echo unknown ;;
        platform/*) echo seam ;;
        flow/* | picture/* | quiz/*) echo game ;;
        *) echo other ;;
    esac
}
is_backend() { case $1 in sdl | web | headless) return 0 ;; *) return 1 ;; esac }

broken=0
rule() { echo "RULE $1: $2"; broken=1; }
while read -r from to; do
    [ -n "$from" ] || continue
    a=$(room_of "$from"); b=$(room_of "$to")
    if [ "$a" = drawing ] && [ "$b" != drawing ]; then
        rule "the drawing layer includes nothing outside itself" "$from -> $to"
    elif [ "$a" = game ] && { is_backend "$b" || [ "$b" = png ]; }; then
        rule "no game folder includes a backend or PNG files" "$from -> $to"
    elif is_backend "$a" && [ "$b" = game ]; then
        rule "no backend includes a game folder" "$from -> $to"
    elif is_backend "$a" && is_backend "$b" && [ "$a" != "$b" ]; then
        rule "no backend includes another backend" "$from -> $to"
    elif [ "$a" = png ] && { is_backend "$b" || [ "$b" = game ]; }; then
        rule "PNG files include no backend and no game folder" "$from -> $to"
    elif [ "$a" = output ] && { is_backend "$b" || [ "$b" = png ] || [ "$b" = game ]; }; then
        rule "output files include no backend, PNG files or game folder" "$from -> $to"
    elif [ "$a" = plain ] && [ "$b" != plain ]; then
        rule "plain files include nothing else of the tree" "$from -> $to"
    elif [ "$a" = seam ] && { is_backend "$b" || [ "$b" = png ] || [ "$b" = game ]; }; then
        rule "the seam includes no backend, PNG files or game folder" "$from -> $to"
    fi
done <<<"$edges"
# A new folder of platform/ is a room of its own: the rules must name it.
while read -r folder; do
    [ -n "$folder" ] && rule "every folder of platform/ is a room the rules know" "$folder"
done < <(echo "$modules" | while read -r m; do [ "$(room_of "$m")" = unknown ] && dirname "$m"; done | sort -u)
# The drawing layer's headers from outside the tree, however included: the
# C++ library's (names without a dot or a slash) and the compiler's vector
# intrinsics only.
if [ -d platform/graphics ]; then
    while read -r file; do
        includes_of "$file" | while read -r kind inc; do
            [ -z "$(resolve "$(dirname "$file")" "$kind" "$inc")" ] || continue
            case $inc in
                *intrin.h) ;;
                */* | *.*) [ "$kind" = angle ] && shown="<$inc>" || shown="\"$inc\""
                    echo "RULE the drawing layer includes only the C++ library's and the compiler's headers: ${file%.*} -> $shown" ;;
            esac
        done
    done < <(find platform/graphics -name '*.cpp' -o -name '*.hpp' | sort) | grep . && broken=1
fi
[ "$broken" -eq 0 ] && echo "every rule of the rooms kept"
[ "$layers_status" -eq 0 ] && [ "$broken" -eq 0 ]
