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
  doc_tables.py windows RUNS IDLE LOAD GAME MACHINE LIBRARY TYPICAL OUT.md
      bench/feel_probe's lines of RUNS runs (IDLE seconds of waiting, the
      load average LOAD as the run began) of the game, the machine's floor,
      the library's floor and the typical SDL2 program: their medians printed
      and written to OUT.md, the windows and the game against each
  doc_tables.py put DOC 'MARKER=FILE'...
      puts each FILE between the line <!-- MARKER --> and the next
      <!-- end --> of DOC, in a copy renamed over DOC; when a marker is
      missing, or a FILE, DOC stays as it was (status 1)
"""
import datetime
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
    """A ratio to a floor: x1.06 under two, where the goals lie close to
    it; x3.3 under ten; else whole: x16, x335."""
    if value < 2:
        return f"×{value:.2f}"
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


# The game's benchmarks: the name, what is timed, and what its floor is;
# the time is the run's mean, or its median where the benchmark gives one.
GAME = [
    ("BM_putimage_map/manual_time", "`putimage` of the whole map (five strips of 640 × 78)",
     lambda run: f"a memset of its {run['pixels']:,.0f} pixels"),
    ("BM_write_line_longest/manual_time", "`write_line` of the longest option line, font 2 size 6",
     lambda run: f"a memset of its {run['pixels']:,.0f} pixels"),
    ("BM_showit_map/manual_time", "`showit` of the map file",
     lambda run: "reading the file and the map's memset"),
    ("BM_two_game_run/manual_time",
     "a whole two-game run headless (all screens, 42 questions, two map loads), in the running process",
     lambda run: "every clearviewport, band and map as memsets"),
    ("BM_two_game_process/manual_time",
     "the same run as a process of its own: `zelmor-replay` from its start to its end",
     lambda run: "starting and ending `/bin/true`, the system's own do-nothing program"),
]


def game_time(run):
    """The run's time in microseconds and how it was taken."""
    if "median_us" in run:
        return run["median_us"], f" (median of {run['iterations']:,} runs)"
    return microseconds(run), ""


# The sizes the conversion and the present are measured at, as columns.
SIZES = [("640", "480", "×1 (640 × 480)"), ("1280", "960", "×2 (1280 × 960)"),
         ("1366", "768", "Full screen 1366 × 768 (1024 × 768)")]


def benchmarks(game_json, scaler_json, out_folder):
    game = load(game_json)
    runs = runs_by_name(game)
    rows = []
    for name, what, floor in GAME:
        run = find(runs, name)
        time, taken = game_time(run)
        rows.append([what, f"{number(time)} µs{taken}",
                     f"{number(run['floor_us'])} µs: {floor(run)}", ratio(run["x_floor"])])
        if "linked_us" in run:
            rows.append(["the same process run against a do-nothing program's start and end",
                         f"{number(time)} µs{taken}",
                         f"{number(run['linked_us'])} µs: starting and ending a program that does nothing,"
                         + (" linked whole as `zelmor-replay` is, a static program" if run.get("static")
                            else " linked to `zelmor-replay`'s shared libraries"), ratio(run["x_linked"])])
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
    for name, what in [("BM_present_feedback/manual_time", "\"CORRECT\" shown"),
                       ("BM_present_whole_screen/manual_time", "the whole screen")]:
        row = [what]
        for report in reports:
            run = find(runs_by_name(report), name)
            # The present alone: the drawing before it is taken off, as in x_floor.
            row.append(f"{number(microseconds(run) - run['draw_us'])} µs for {run['rows']:,.0f} rows "
                       f"(floor {number(run['floor_us'])} µs, {ratio(run['x_floor'])})")
        rows.append(row)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(measured_on(reports[0]) + " Each present with its floor, the same window rows written into "
                  "shared memory and put into the window from there (MIT-SHM) with the round trip to the X "
                  "server, and the ratio to it.\n\n"
                  + table(["Present"] + [size for _, _, size in SIZES], rows) + "\n")


def probe_runs(path):
    """bench/feel_probe's lines in a file: for each run, each figure's values."""
    runs = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            words = line.split()
            run = {}
            for name, value in zip(words[::2], words[1::2]):
                run.setdefault(name, []).append(float(value))
            if run:
                runs.append(run)
    return runs


def median_of(runs, name, nth=0):
    values = sorted(run[name][nth] for run in runs if len(run.get(name, [])) > nth)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


# The programs of the windows' table: the name in it, the name printed.
WINDOWS = [
    ("`zelmor`", "zelmor"),
    ("the machine's floor: an xcb window painted from shared memory (MIT-SHM)", "machine's floor (xcb, MIT-SHM)"),
    ("the library's floor: a bare SDL2 window-surface window, started as the game starts SDL",
     "library's floor (SDL2 window surface)"),
    ("what a typical SDL2 program pays: SDL's default renderer (not a floor)", "typical SDL2 (default renderer)"),
]


def windows(runs, idle, load, game, machine, library, typical, out_path):
    figures = []
    for path in (game, machine, library, typical):
        measured = probe_runs(path)
        figure = {name: median_of(measured, name) for name in
                  ("drawn_ms", "peak_kb", "threads", "libraries", "idle_cpu_ms", "idle_wakeups", "idle_s")}
        figure["key_ms"] = median_of(measured, "key_ms", 0)
        figure["answer_ms"] = median_of(measured, "key_ms", 1)
        figure["runs"] = len(measured)
        figures.append(figure)

    def value(x, unit, scale=1.0):
        return "–" if x is None else f"{number(x * scale)} {unit}"

    def count(x):
        return "–" if x is None else f"{x:,.0f}"

    def cpu(f):
        if f["idle_cpu_ms"] is None or not f["idle_s"]:
            return "–"
        return f"{number(f['idle_cpu_ms'])} ms ({f['idle_cpu_ms'] / (f['idle_s'] * 10):.3f} %)"

    def wakeups(f):
        if f["idle_wakeups"] is None or not f["idle_s"]:
            return "–"
        return f"{f['idle_wakeups']:,.0f} ({f['idle_wakeups'] / f['idle_s']:.1f} a second)"

    def against(a, b):
        return "–" if a is None or not b else ratio(a / b)

    header = ["", "To a drawn window", "Peak memory", "Threads", "Shared libraries", "Key to screen",
              "Answer to \"CORRECT\"", f"CPU over {idle} s of the first wait", "Wakeups over it"]
    rows = []
    for (name, _), f in zip(WINDOWS, figures):
        rows.append([name, value(f["drawn_ms"], "ms"), value(f["peak_kb"], "MB", 1 / 1024), count(f["threads"]),
                     count(f["libraries"]), value(f["key_ms"], "ms"), value(f["answer_ms"], "ms"), cpu(f),
                     wakeups(f)])
    game_figure = figures[0]
    ratio_rows = []
    for (name, _), f in zip(WINDOWS[1:], figures[1:]):
        ratio_rows.append([name.split(":")[0], against(game_figure["drawn_ms"], f["drawn_ms"]),
                           against(game_figure["peak_kb"], f["peak_kb"]),
                           against(game_figure["key_ms"], f["key_ms"]),
                           against(game_figure["answer_ms"], f["key_ms"])])

    # Printed first, as plain columns.
    print(f"Medians of {runs} interleaved runs under Xvfb (runs measured: "
          + ", ".join(f"{short} {f['runs']}" for (_, short), f in zip(WINDOWS, figures)) + ")")
    widths = [38, 11, 9, 7, 9, 9, 9, 20, 18]
    printed = ["", "drawn", "peak", "threads", "libraries", "key", "answer", f"CPU over {idle} s wait",
               "wakeups"]
    print("  ".join(h.rjust(w) if i else h.ljust(w) for i, (h, w) in enumerate(zip(printed, widths))))
    for (_, short), row in zip(WINDOWS, rows):
        cells = [short] + row[1:]
        print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(cells, widths))))
    print()
    print("zelmor against each: drawn, peak memory, key to screen, answer to CORRECT (against the other's key)")
    for (_, short), row in zip(WINDOWS[1:], ratio_rows):
        print(f"  {short:<38}" + "  ".join(c.rjust(7) for c in row[1:]))

    with open(out_path, "w", encoding="utf-8") as out:
        out.write(f"Medians of {runs} interleaved runs under Xvfb, measured {datetime.date.today().isoformat()} "
                  f"(load average {float(load):.1f} as the run began); the CPU time and the times scheduled "
                  f"(wakeups) of all the program's threads over {idle} seconds of its first wait (the game's "
                  "title), from the scheduler's counts in `/proc/PID/task/*/schedstat`.\n\n"
                  + table(header, rows) + "\n\n"
                  + table(["`zelmor` against", "To a drawn window", "Peak memory", "Key to screen",
                           "Answer to \"CORRECT\" (against its key to screen)"], ratio_rows) + "\n")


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
    elif len(args) == 9 and args[0] == "windows":
        windows(*args[1:])
    elif len(args) >= 3 and args[0] == "put":
        put(args[1], args[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
