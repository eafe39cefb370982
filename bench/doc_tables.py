#!/usr/bin/env python3
"""The tables of docs/performance.md, made from the figures of a whole run
of the script that measures them, which writes them only when asked
(ZELMOR_WRITE_FIGURES=1; see HACKING.md). Each table stands in the document
between two lines,
    <!-- bench/SCRIPT writes this table: WHAT -->
    <!-- end -->
and is written nowhere else.

usage:
  doc_tables.py benchmarks GAME.json SCALER.json OUT_FOLDER
      bench/game_bench's and bench/scaler_bench's Google Benchmark JSON to
      OUT_FOLDER/game.md and OUT_FOLDER/conversion.md
  doc_tables.py presents X1.json X2.json FULL_SCREEN.json OUT.md
      bench/present_bench's JSON in a window at x1, at x2 and in full screen
  doc_tables.py put DOC 'MARKER=FILE'...
      puts each FILE between the line <!-- MARKER --> and the next
      <!-- end --> of DOC, in a copy renamed over DOC; when a marker is
      missing, or a FILE, DOC stays as it was (status 1)
"""
import json
import math
import os
import sys
import tempfile


def number(value):
    """Three significant digits, thousands separated: 54.3, 0.593, 1,631."""
    if value <= 0:
        return "0"
    decimals = max(0, 2 - math.floor(math.log10(value)))
    return f"{value:,.{decimals}f}"


def ratio(value):
    """A ratio to a floor: x3.3 under ten, else whole: x16, x335."""
    return f"×{value:.1f}" if value < 10 else f"×{value:.0f}"


def load(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def runs_by_name(report):
    """The benchmark's runs (no aggregates), by name; an error is fatal."""
    runs = {}
    for run in report["benchmarks"]:
        if run.get("error_occurred"):
            sys.exit(f"doc_tables.py: {run['name']} failed: {run.get('error_message', '')}")
        if run.get("run_type", "iteration") == "iteration":
            runs[run["name"]] = run
    return runs


def microseconds(run):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["real_time"] * scale


def measured_on(report):
    context = report["context"]
    line = (f"Measured {context['date'][:10]} on {context['num_cpus']} processors at "
            f"{number(context['mhz_per_cpu'])} MHz")
    if context.get("load_avg"):
        line += f" (load average {context['load_avg'][0]:.1f} as the run began)"
    return line + "."


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def find(runs, name):
    if name not in runs:
        sys.exit(f"doc_tables.py: the run has no benchmark {name}")
    return runs[name]


# The game's benchmarks: the name, what is timed, and what its floor is.
GAME = [
    ("BM_putimage_map/manual_time", "`putimage` of the whole 640 × 388 map (five strips)",
     lambda run: f"a memset of its {run['pixels']:,.0f} pixels"),
    ("BM_write_line_longest/manual_time", "`write_line` of the longest option line, font 2 size 6",
     lambda run: f"a memset of its {run['pixels']:,.0f} pixels"),
    ("BM_showit_map/manual_time", "`showit` of the map file",
     lambda run: "reading the file and the map's memset"),
    ("BM_two_game_run/manual_time",
     "a whole two-game run headless (all screens, 42 questions, two map loads)",
     lambda run: "every clearviewport, band and map as memsets"),
]

# The sizes the conversion and the present are measured at, as columns.
SIZES = [("640", "480", "×1 (640 × 480)"), ("1280", "960", "×2 (1280 × 960)"),
         ("1366", "768", "Full screen 1366 × 768 (1024 × 768)")]


def benchmarks(game_json, scaler_json, out_folder):
    game = load(game_json)
    runs = runs_by_name(game)
    rows = []
    for name, what, floor in GAME:
        run = find(runs, name)
        rows.append([what, f"{number(microseconds(run))} µs",
                     f"{number(run['floor_us'])} µs: {floor(run)}", ratio(run["x_floor"])])
    with open(os.path.join(out_folder, "game.md"), "w", encoding="utf-8") as out:
        out.write(measured_on(game) + "\n\n" + table(["Benchmark", "Time", "Floor", "Ratio"], rows) + "\n")

    scaler = load(scaler_json)
    runs = runs_by_name(scaler)
    rows = []
    for first, last, what in [("440", "453", "\"CORRECT\"'s rows"), ("0", "480", "the whole screen")]:
        row = [what]
        for width, height, _ in SIZES:
            run = find(runs, f"BM_scale_rows/w:{width}/h:{height}/from:{first}/to:{last}/manual_time")
            row.append(f"{number(microseconds(run))} µs ({ratio(run['x_floor'])})")
        rows.append(row)
    with open(os.path.join(out_folder, "conversion.md"), "w", encoding="utf-8") as out:
        out.write(measured_on(scaler) + " Each figure with its ratio to a memset of the same rows.\n\n"
                  + table(["Conversion"] + [size for _, _, size in SIZES], rows) + "\n")


def presents(x1_json, x2_json, full_json, out_path):
    reports = [load(path) for path in (x1_json, x2_json, full_json)]
    rows = []
    for name, what in [("BM_present_feedback", "\"CORRECT\" shown"), ("BM_present_whole_screen", "the whole screen")]:
        row = [what]
        for report in reports:
            run = find(runs_by_name(report), name)
            # The present alone: the drawing before it is taken off, as in x_floor.
            row.append(f"{number(microseconds(run) - run['draw_us'])} µs ({ratio(run['x_floor'])})")
        rows.append(row)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(measured_on(reports[0]) + " Each figure with its ratio to a memset of the window rows it changes.\n\n"
                  + table(["Present"] + [size for _, _, size in SIZES], rows) + "\n")


def put(doc, pairs):
    with open(doc, encoding="utf-8") as file:
        lines = file.read().split("\n")
    for pair in pairs:
        marker, sep, path = pair.partition("=")
        if not sep:
            sys.exit(f"doc_tables.py: '{pair}' is not MARKER=FILE")
        start_line = f"<!-- {marker} -->"
        if start_line not in lines:
            sys.exit(f"doc_tables.py: {doc} has no line {start_line}; left as it was")
        start = lines.index(start_line)
        try:
            end = lines.index("<!-- end -->", start + 1)
        except ValueError:
            sys.exit(f"doc_tables.py: {start_line} in {doc} has no <!-- end --> after it; left as it was")
        try:
            with open(path, encoding="utf-8") as file:
                new = file.read().rstrip("\n").split("\n")
        except OSError as error:
            sys.exit(f"doc_tables.py: {error.strerror}: {path}; {doc} left as it was")
        # Blank lines around it, so that the markers never join the table.
        lines[start + 1:end] = [""] + new + [""]
    folder = os.path.dirname(os.path.abspath(doc))
    handle, temporary = tempfile.mkstemp(prefix=".performance-", dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as out:
            out.write("\n".join(lines))
        os.chmod(temporary, os.stat(doc).st_mode & 0o777)
        os.replace(temporary, doc)
    except BaseException:
        os.unlink(temporary)
        raise
    print(f"wrote {len(pairs)} tables into {os.path.relpath(doc)}")


def main(args):
    if len(args) == 4 and args[0] == "benchmarks":
        benchmarks(*args[1:])
    elif len(args) == 5 and args[0] == "presents":
        presents(*args[1:])
    elif len(args) >= 3 and args[0] == "put":
        put(args[1], args[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
