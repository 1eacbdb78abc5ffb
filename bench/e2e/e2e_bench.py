#!/usr/bin/env python3
"""End-to-end benchmark: the real program opening a page the way a user does.

Starts lumeridge-page-editor with the page file on its command line, and
bench_plain_editor (a plain QPlainTextEdit reading the same file, same font,
word wrap and size) the same way, each in a process of its own with a fresh
home, and measures both from outside through /proc:

- open to painted and idle: processor time of the process tree from the
  start until it has been quiet for a second (and, under Xvfb, the window is
  mapped). Nothing in the program reports "painted"; a program that still
  paints, counts or colours in the background uses processor time, so quiet
  means done. The caret's blink is allowed for: quiet is growth below the
  rate measured at rest plus a small margin.
- peak RSS (VmHWM) and RSS once idle; RSS idle with no file.
- under Xvfb only (offscreen there is no way to send input from outside):
  keystrokes in the middle and at the end, Page Down, Ctrl+End from the top
  (straight after the open), jumps to parts not shown yet (middle clicks on
  the scroll bar, the median of nine), sent as real X events by xdotool;
  each step's processor time from before the first event until quiet again, less the rate at rest over that time,
  divided by the number of events: until 0.2 s of quiet (the events
  themselves: keys come every 40 ms, Page Down every 60 ms) and until a
  second of quiet (with what they set off later, such as the markup check
  300 ms after an edit).

  e2e_bench.py [--build DIR] [--rounds N] [--platform offscreen|xvfb|both]
               [--pages NAME,...] [--big] [--oneline MIB,...]
               [--before DIR] [--open-only]

--before DIR adds the program of another build (say, the one before a
change) to the same rounds, with its own column and ratio to the plain edit;
--open-only measures the open alone (no keys, no paging).

Pages: page20 (the 20 MB page, 200 000 lines), longline (18 000 lines, then
one of 1 000 000 characters: the keystrokes at the end are on it); --big adds page100 (1 000 000 lines, about
100 MB) and the one-line pages of 4, 16 and 64 MiB (--oneline picks sizes).
See bench/README.md for the figures.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
POLL = 0.05          # seconds between /proc readings
QUIET = 1.0          # seconds without work that count as idle
EVENTS_DONE = 0.2    # quiet after input events that counts as having handled them
# The longest wait for the open, and for each step on the one-line pages: a
# program whose caret blinks on a line of millions of characters may never
# come to rest (--timeout).
LONGEST_WAIT = 1800.0
SETTLE = 2.5         # quiet before a step: the recovery copy starts 2 s after an edit
STEADY_CAP = 450.0   # ms per s: a steadier rate than this is work, not rest
MARGIN_MS = 5.0      # ms of processor time per s that quiet may still use (caret blink, timers)
# Where on the scroll bar (percent of its groove) the jumps to parts not yet
# shown click: apart from each other, from the middle and from the ends.
JUMP_HEIGHTS = (13, 27, 41, 62, 76, 90, 20, 34, 83)

# name -> (bench_e2e_setup --page arguments, steps); steps under Xvfb
PAGES = {
    "page20": (["page", "200000"], "full"),
    "longline": (["longline"], "full"),
    "page100": (["page", "1000000"], "full"),
}
for _mib in (4, 16, 64):
    PAGES["oneline%d" % _mib] = (["oneline", str(_mib)], "oneline")

TITLES = {
    "page20": "The 20 MB page (200 000 lines)",
    "longline": "Long line page (18 000 lines, then one of 1 000 000 characters)",
    "page100": "The 100 MB page (1 000 000 lines)",
}

# measure -> (label, goal ratio or None); the order of the tables
MEASURES = [
    ("open_cpu", "open to painted and idle, CPU (ms)", 1.1),
    ("open_wall", "open to painted and idle, wall (ms)", None),
    ("open_quiet", "came to rest after the open (1 yes, 0 no)", None),
    ("peak_rss", "peak RSS (MB)", 1.1),
    ("idle_rss", "RSS idle, page open (MB)", None),
    ("rest", "at rest, page open (CPU ms per s)", None),
    ("pagedown", "Page Down, CPU per key (ms)", 1.2),
    ("jump_end", "Ctrl+End from the top, CPU (ms)", 1.2),
    ("jump_new", "jump to a part not shown yet, CPU (ms)", 1.2),
    ("key_end", "keystroke at the end, CPU per key (ms)", 1.3),
    ("key_middle", "keystroke in the middle, CPU per key (ms)", 1.3),
    ("pagedown_all", "Page Down, CPU per key until quiet 1 s (ms)", None),
    ("jump_end_all", "Ctrl+End, CPU until quiet 1 s (ms)", None),
    ("key_end_all", "keystroke at the end, CPU until quiet 1 s (ms)", None),
    ("key_middle_all", "keystroke in the middle, CPU until quiet 1 s (ms)", None),
    ("rest_typed", "at rest after typing (CPU ms per s)", None),
    ("jump_end_wall", "Ctrl+End, wall (ms)", None),
    ("key_end_wall", "keystroke at the end, wall per key (ms)", None),
    ("pageup_wall", "Page Up at the end, wall (ms)", None),
]


# ---- /proc readings ----

def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def stat_fields(pid):
    text = read("/proc/%d/stat" % pid)
    if text is None:
        return None
    return text[text.rindex(")") + 2:].split()  # fields from 3 (state) on


def children(pid):
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            fields = stat_fields(int(name))
            if fields and int(fields[1]) == pid:
                found.append(int(name))
    return found


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        todo.extend(children(p))
    return pids


def process_ticks_ms(pid):
    fields = stat_fields(pid)
    return sum(int(fields[i]) for i in (11, 12, 13, 14)) * 1000.0 / TICK if fields else 0.0


def status_kb(pid, key):
    text = read("/proc/%d/status" % pid) or ""
    for line in text.splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def tree_mb(pid, key):
    return sum(status_kb(p, key) for p in tree(pid)) / 1024.0


# ---- one program in its own process ----

class Program:
    def __init__(self, command, env, display):
        self.display = display
        self.proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.pid = self.proc.pid
        self.window = None
        self.seen = {}
        self.children = []
        self.children_at = 0.0

    def cpu_ms(self):
        """Processor time of the process tree in ms. Each thread's exact run
        time (schedstat) as last seen, so that threads that ended still count;
        children (none, normally) and what they left from their tick counts."""
        try:
            for tid in os.listdir("/proc/%d/task" % self.pid):
                text = read("/proc/%d/task/%s/schedstat" % (self.pid, tid))
                if text:
                    self.seen[tid] = int(text.split()[0])
        except OSError:
            pass
        now = time.monotonic()
        if now - self.children_at > 2.0:
            self.children = tree(self.pid)[1:]
            self.children_at = now
        fields = stat_fields(self.pid)
        waited = (int(fields[13]) + int(fields[14])) * 1000.0 / TICK if fields else 0.0
        return sum(self.seen.values()) / 1e6 + waited + sum(process_ticks_ms(p) for p in self.children)

    def alive(self):
        return self.proc.poll() is None

    def quiet_cpu(self, rest_rate=0.0, window=QUIET, timeout=600.0, steady=False):
        """Waits for quiet: over `window` seconds the process tree used at
        most the rest rate (ms per s, with a quarter more) plus a margin; or,
        with `steady`, it settled at a new rate below STEADY_CAP, the same
        over two windows in a row (the caret blinking on a line so long that
        each blink costs more than a margin; not for the open, where a
        program loading on a busy machine can run as steadily). Gives the CPU ms and the time where the quiet
        stretch began, and whether quiet came before the timeout."""
        start = time.monotonic()
        history = []  # (time, CPU ms), the last two windows
        while self.alive():
            now = time.monotonic()
            history.append((now, self.cpu_ms()))
            while len(history) > 1 and now - history[1][0] >= 2 * window:
                history.pop(0)

            def at(seconds_ago):
                return next(sample for sample in reversed(history) if now - sample[0] >= seconds_ago * 0.98)

            if now - history[0][0] >= window * 0.98 and self.mapped():
                one = at(window)
                last = history[-1][1] - one[1]
                if last <= (MARGIN_MS + 1.25 * rest_rate) * window:
                    return one[1], one[0], True
                if steady and now - history[0][0] >= 2 * window * 0.98:
                    two = at(2 * window)
                    previous = one[1] - two[1]
                    if last <= STEADY_CAP * window and abs(last - previous) <= 0.15 * previous + MARGIN_MS * window:
                        return two[1], two[0], True
            if now - start > timeout:
                return history[-1][1], now, False
            time.sleep(POLL)
        return self.cpu_ms(), time.monotonic(), False

    def mapped(self):
        """Whether the program has a window on screen; takes the largest as
        its main window. While the program opens the page it may show
        smaller ones beside it (a start-up notice, a progress window)."""
        if self.display is None or self.window:
            return True
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               env=self.display, capture_output=True, text=True).stdout.split()
        if found:
            self.window = max(found, key=self.area)
        return bool(found)

    def area(self, window):
        text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.display,
                              capture_output=True, text=True).stdout
        size = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return int(size.get("WIDTH", 0)) * int(size.get("HEIGHT", 0))

    def rest_rate(self, seconds=1.0):
        c0, t0 = self.cpu_ms(), time.monotonic()
        while time.monotonic() - t0 < seconds:
            time.sleep(POLL)
            c1 = self.cpu_ms()
        return (c1 - c0) / (time.monotonic() - t0)

    def xdo(self, *arguments):
        subprocess.run(["xdotool"] + list(arguments), env=self.display, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def step(self, events, *arguments, timeout=600.0):
        """Sends one xdotool command; gives CPU ms per event above the rest
        rate and wall ms per event until the events themselves are done (the
        first quiet 0.2 s), and CPU ms per event until quiet for a second:
        with what they set off a little later (the markup check 300 ms after
        an edit, for one)."""
        self.quiet_cpu(window=SETTLE, timeout=timeout, steady=True)
        rate = self.rest_rate()
        c0, t0 = self.cpu_ms(), time.monotonic()
        self.xdo(*arguments)
        c1, t1, _ = self.quiet_cpu(rate, window=EVENTS_DONE, timeout=timeout)
        c2, t2, _ = self.quiet_cpu(rate, timeout=timeout, steady=True)
        return (max(0.0, c1 - c0 - rate * (t1 - t0)) / events, (t1 - t0) * 1000 / events,
                max(0.0, c2 - c0 - rate * (t2 - t0)) / events)

    def stop(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except OSError:
            pass
        self.proc.wait()


def measure(command, env, display, steps, layout):
    """One program, one page: the figures of one run."""
    figures = {}
    start = time.monotonic()
    program = Program(command, env, display)
    try:
        cpu, at, quiet = program.quiet_cpu(timeout=LONGEST_WAIT)
        if not program.alive():
            return {"failed": 1}
        figures["open_cpu"] = cpu
        figures["open_wall"] = (at - start) * 1000
        figures["open_quiet"] = 1.0 if quiet else 0.0
        figures["peak_rss"] = tree_mb(program.pid, "VmHWM")
        figures["idle_rss"] = tree_mb(program.pid, "VmRSS")
        figures["rest"] = program.rest_rate(2.0)
        if display is None or steps is None:
            return figures
        # The window found while the page was opening may have been one that
        # has gone since: find the main window again now that all is quiet.
        program.window = None
        program.mapped()
        program.xdo("windowfocus", "--sync", program.window)
        x, y, w, h = layout["memo"]
        bx, by, bw, bh = layout["vbar"]
        if steps == "full":
            keys = 20
            # Ctrl+End first, straight after the open: the end not yet shown
            # and nothing left running from earlier steps (after twenty Page
            # Downs and Ctrl+Home the same jump read anything from 3 to 25 ms
            # for the plain edit). Then keys where it jumped to.
            figures["jump_end"], figures["jump_end_wall"], figures["jump_end_all"] = program.step(1, "key",
                                                                                                  "ctrl+End")
            figures["key_end"], figures["key_end_wall"], figures["key_end_all"] = program.step(
                keys, "type", "--delay", "40", "x" * keys)
            program.step(1, "key", "ctrl+Home")
            figures["pagedown"], _, figures["pagedown_all"] = program.step(keys, "key", "--delay", "60",
                                                                           *(["Next"] * keys))
            # Jumps to parts of the page not shown yet: a middle click on the
            # scroll bar jumps there. The median of several, since one jump
            # is a few milliseconds.
            jumps = []
            for height in JUMP_HEIGHTS:
                jumps.append(program.step(1, "mousemove", "--window", program.window, str(bx + bw // 2),
                                          str(by + bw + (bh - 2 * bw) * height // 100), "click", "2")[0])
            figures["jump_new"] = statistics.median(jumps)
            # The middle: a middle click on the scroll bar jumps there, a click
            # in the text puts the caret there.
            program.step(1, "mousemove", "--window", program.window, str(bx + bw // 2), str(by + bh // 2),
                         "click", "2")
            program.step(1, "mousemove", "--window", program.window, str(x + (w - bw) // 2), str(y + h // 2),
                         "click", "1")
            figures["key_middle"], _, figures["key_middle_all"] = program.step(keys, "type", "--delay", "40",
                                                                              "x" * keys)
            program.quiet_cpu(window=SETTLE, steady=True)
            figures["rest_typed"] = program.rest_rate(2.0)
        else:
            figures["jump_end"], figures["jump_end_wall"], figures["jump_end_all"] = program.step(
                1, "key", "ctrl+End", timeout=LONGEST_WAIT)
            figures["key_end"], figures["key_end_wall"], figures["key_end_all"] = program.step(
                2, "type", "--delay", "40", "xx", timeout=LONGEST_WAIT)
            _, figures["pageup_wall"], _ = program.step(1, "key", "Prior", timeout=LONGEST_WAIT)
            figures["rest_typed"] = program.rest_rate(2.0)
        if not program.alive():
            # Figures from a process that is gone read as zero.
            print("the program ended during the steps (exit status %s)" % program.proc.returncode)
            return {"failed": 1}
        return figures
    finally:
        program.stop()


# ---- the run ----

def fresh_env(base, home, platform_env):
    env = dict(base)
    for key in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    env.update(platform_env)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local/share")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def start_xvfb():
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        return None, None
    return server, ":" + number.decode().strip()


def layout_of(setup):
    out = subprocess.run([setup, "--layout"], capture_output=True, text=True, check=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    layout = {}
    for line in out.splitlines():
        parts = line.split()
        layout[parts[0]] = [int(v) for v in parts[1:]]
    return layout


def print_table(title, results):
    names = ["editor", "plain"]
    before = "before" in results
    print("\n%-46s %10s %10s %7s  %s" % (title, "editor", "plain", "ratio", "goal") +
          ("  %10s %7s" % ("before", "ratio") if before else ""))
    for key, label, goal in MEASURES:
        values = [statistics.median(results[n][key]) if results[n].get(key) else None for n in names]
        if values[0] is None and values[1] is None:
            continue
        cells = ["%10.2f" % v if v is not None else "%10s" % "-" for v in values]
        ratio = "%6.2fx" % (values[0] / values[1]) if values[0] is not None and values[1] else "%7s" % "-"
        line = "%-46s %s %s %s  %-4s" % (label, cells[0], cells[1], ratio, "%.1fx" % goal if goal else "")
        if before:
            old = statistics.median(results["before"][key]) if results["before"].get(key) else None
            line += "  %10s %7s" % ("%.2f" % old if old is not None else "-",
                                    "%6.2fx" % (old / values[1]) if old is not None and values[1] else "-")
        print(line.rstrip())
    sys.stdout.flush()


def main():
    global LONGEST_WAIT
    # Ended from outside: still stop the programs and the X server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--rounds", type=int, default=1, help="runs of each program and page; medians printed")
    parser.add_argument("--platform", choices=["offscreen", "xvfb", "both"], default="both")
    parser.add_argument("--pages", default="page20,longline", help="comma-separated: " + ", ".join(PAGES))
    parser.add_argument("--big", action="store_true", help="add page100 and the one-line pages")
    parser.add_argument("--oneline", default="4,16,64", help="sizes in MiB of the one-line pages with --big")
    parser.add_argument("--before", help="a second build folder whose program runs in the same rounds")
    parser.add_argument("--programs", default="editor,plain",
                        help="comma-separated: editor, plain (the plain edit needs minutes a step and some 3 GB "
                             "on the 64 MiB page)")
    parser.add_argument("--open-only", action="store_true", help="measure the open alone, no keys or paging")
    parser.add_argument("--timeout", type=float, default=1800.0,
                        help="the longest wait in seconds for a program to come to rest (default: %(default)s)")
    args = parser.parse_args()
    LONGEST_WAIT = args.timeout

    editor = os.path.join(args.build, "bin", "lumeridge-page-editor")
    plain = os.path.join(args.build, "bench", "bench_plain_editor")
    setup = os.path.join(args.build, "bench", "bench_e2e_setup")
    before = os.path.join(args.before, "bin", "lumeridge-page-editor") if args.before else None
    for path in (editor, plain, setup) + ((before,) if before else ()):
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: build lumeridge-page-editor bench_plain_editor bench_e2e_setup" % path)
    programs = [p for p in args.programs.split(",") if p]
    pages = [p for p in args.pages.split(",") if p]
    if args.big:
        pages += ["page100"] + ["oneline" + s for s in args.oneline.split(",") if s]
    for page in pages:
        if page not in PAGES:
            sys.exit("unknown page " + page)

    layout = layout_of(setup)
    wx, wy = layout["window"]
    x, y, w, h = layout["memo"]
    work = tempfile.mkdtemp(prefix="lm-e2e-")
    server = None
    try:
        platforms = []
        if args.platform in ("offscreen", "both"):
            platforms.append(("offscreen", {"QT_QPA_PLATFORM": "offscreen"}, None))
        if args.platform in ("xvfb", "both"):
            server, display = start_xvfb()
            if display:
                platforms.append(("Xvfb", {"QT_QPA_PLATFORM": "xcb", "DISPLAY": display}, {**os.environ,
                                                                                        "DISPLAY": display}))
            else:
                print("Xvfb or xdotool missing: offscreen only")
        files = {}
        for page in pages:
            files[page] = os.path.join(work, page + ".lm")
            kind = PAGES[page][0]
            subprocess.run([setup, "--page"] + kind + [files[page]], check=True)
            print("%s: %.1f MB" % (page, os.path.getsize(files[page]) / 1e6))
        sys.stdout.flush()

        def command(name, path):
            if name in ("editor", "before"):
                return [editor if name == "editor" else before] + ([path] if path else [])
            return [plain, str(wx), str(wy), str(x), str(y), str(w), str(h)] + ([path] if path else [])

        for platform, platform_env, display in platforms:
            empty = {"editor": {}, "plain": {}}
            for name in ("editor", "plain"):
                home = tempfile.mkdtemp(dir=work)
                figures = measure(command(name, None), fresh_env(os.environ, home, platform_env), None, None, layout)
                empty[name] = {k: [v] for k, v in figures.items()}
                shutil.rmtree(home, ignore_errors=True)
            print("\n%s: RSS idle with no page: editor %.1f MB, plain %.1f MB; start-up CPU %.0f ms and %.0f ms"
                  % (platform, empty["editor"]["idle_rss"][0], empty["plain"]["idle_rss"][0],
                     empty["editor"]["open_cpu"][0], empty["plain"]["open_cpu"][0]))
            for page in pages:
                names = tuple(n for n in ("editor", "plain") if n in programs) + (("before",) if before else ())
                results = {name: {} for name in ("editor", "plain") + names}
                for round_ in range(args.rounds):
                    order = names if round_ % 2 == 0 else names[::-1]
                    for name in order:
                        home = tempfile.mkdtemp(dir=work)
                        figures = measure(command(name, files[page]), fresh_env(os.environ, home, platform_env),
                                          display, None if args.open_only else PAGES[page][1], layout)
                        shutil.rmtree(home, ignore_errors=True)
                        if figures.get("failed"):
                            print("%s failed on %s" % (name, page))
                        for key, value in figures.items():
                            results[name].setdefault(key, []).append(value)
                title = TITLES.get(page, "One line of %s MiB" % page[len("oneline"):])
                print_table("%s, %s" % (title, platform), results)
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
