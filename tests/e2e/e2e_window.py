#!/usr/bin/env python3
"""The editor end to end: the real binary in a real X window under Xvfb, used
through the keyboard, mouse, clipboard and file dialogs as a person would.

Every scenario gets its own temporary HOME; each test class its own X
server, session bus and unlocked keyring, and the web site a scenario needs
is a server of the test's own on 127.0.0.1. The script kills only the
processes it started and leaves a screenshot and the program's output of each
failure in the artifacts folder. It waits by polling, never by fixed sleeps.
"""
import argparse
import base64
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None
PRODUCT = os.path.join("Kestrin SoftWare", "Programs", "Lumeridge Page Editor")
MAIN_TITLE = r"^.* - Lumeridge Page Editor$"


def wait_until(predicate, timeout=20.0, interval=0.02, what="condition"):
    """Polls predicate until it returns something truthy; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class Xvfb:
    """A private X server for a test class."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            # No reset when the last client leaves: a program connecting just
            # then, after an xdotool call, would find no display.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class RootWatch:
    """The top-level windows as the X server reports them created, moved,
    shown and hidden: a splash screen that shows for a few milliseconds
    cannot slip between two polls."""

    NOTIFY = re.compile(r"^(\w+Notify) event")
    WINDOW = re.compile(r"window (0x[0-9a-f]+)")
    PLACE = re.compile(r"\((-?\d+),(-?\d+)\), width (\d+), height (\d+)")
    PING = "_LM_E2E_PING"
    PING_ATOM = re.compile(r"\((_LM_E2E_PING_\d+)\)")

    def __init__(self, env):
        self.env = env
        self.events = []  # ("map" or "unmap", window, (x, y, width, height))
        self.places = {}
        self.pings = set()  # the ping properties seen
        self.sent = 0
        self.lock = threading.Lock()
        self.process = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event", "property"], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.sync()

    def read(self):
        kind = None
        for line in self.process.stdout:
            notify = self.NOTIFY.match(line)
            if notify:
                kind = notify.group(1)
                continue
            window = self.WINDOW.search(line)
            with self.lock:
                ping = self.PING_ATOM.search(line) if kind == "PropertyNotify" else None
                if ping:
                    self.pings.add(ping.group(1))
                elif window and kind in ("CreateNotify", "ConfigureNotify"):
                    place = self.PLACE.search(line)
                    if place:
                        self.places[int(window.group(1), 16)] = tuple(int(v) for v in place.groups())
                elif window and kind in ("MapNotify", "UnmapNotify"):
                    number = int(window.group(1), 16)
                    self.events.append((kind[:-len("Notify")].lower(), number, self.places.get(number)))
            kind = None

    def sync(self):
        """Returns once xev has reported everything the server did before:
        a change of a root property of our own, named afresh each time,
        comes back in order. Until xev listens, it goes unseen and is made
        again."""
        deadline = time.monotonic() + 20
        mine = set()

        def seen():
            with self.lock:
                return not mine.isdisjoint(self.pings)
        while True:
            self.sent += 1
            name = f"{self.PING}_{self.sent}"
            mine.add(name)
            subprocess.run(["xprop", "-root", "-f", name, "32c", "-set", name, "1"], env=self.env, check=True,
                           timeout=30)
            try:
                wait_until(seen, timeout=0.2, what="xev to catch up")
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def shown_before(self, main):
        """The geometry of a window shown and hidden again before the main
        window was shown, or None."""
        self.sync()
        with self.lock:
            events = list(self.events)
        shown = {}
        for kind, window, place in events:
            if window == main and kind == "map":
                break
            if kind == "map":
                shown[window] = place
            elif window in shown:
                return shown[window]
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)
        self.process.stdout.close()


class SecretStore:
    """A private session bus with an unlocked keyring for a test class: the
    options keep their key in the user's secret store, and no scenario may
    reach the real user's bus or keyring. The bus activates nothing, so every
    process on it is one this script started."""

    CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={root}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="lm-e2e-store-")
        config = os.path.join(self.root, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(self.CONFIG.format(root=self.root))
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile", f"--print-address={write_end}"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            self.address = pipe.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        runtime = os.path.join(self.root, "run")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, HOME=self.root, XDG_RUNTIME_DIR=runtime,
                        XDG_DATA_HOME=os.path.join(self.root, "data"), DBUS_SESSION_BUS_ADDRESS=self.address)
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.keyring.stdin.write(b"lumeridge-e2e")
        self.keyring.stdin.close()
        wait_until(self.keyring_on_bus, what="the keyring on the session bus")

    def keyring_on_bus(self):
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return "boolean true" in reply.stdout

    def stop(self):
        for process in (self.keyring, self.bus):
            process.terminate()
            process.wait(timeout=10)
        shutil.rmtree(self.root, ignore_errors=True)


class SiteServer:
    """The site as a tiny HTTP server of the test's own on 127.0.0.1: it
    answers every GET with a small page and records path and user agent."""

    def __init__(self):
        self.requests = []
        requests = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append((self.path, self.headers.get("User-Agent")))
                body = b"<html><body>Lumeridge</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = f"http://127.0.0.1:{self.server.server_port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


class Screen:
    """Pixels of the whole screen, read from a PPM screenshot."""

    def __init__(self, env):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env, check=True,
                              capture_output=True, timeout=30).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = data[header.end():]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def runs(self, line, start, stop, ink, min_width=1, max_gap=0, vertical=False):
        """The (first, last) ranges of row line (or of column line when
        vertical) between start and stop where ink(pixel) holds; runs at most
        max_gap apart are joined, runs narrower than min_width left out."""
        found = []
        for i in range(start, stop):
            if not ink(self.at(line, i) if vertical else self.at(i, line)):
                continue
            if found and i - found[-1][1] <= max_gap + 1:
                found[-1][1] = i
            else:
                found.append([i, i])
        return [(a, b) for a, b in found if b - a + 1 >= min_width]


def reddish(p):
    return p[0] - p[1] > 90 and p[0] - p[2] > 90


def greenish(p):
    return p[1] - p[0] > 40 and p[1] - p[2] > 40 and p[0] < 140


def bluish(p):
    return p[2] - p[0] > 90 and p[2] - p[1] > 90


def blackish(p):
    return max(p) < 110 and max(p) - min(p) < 40


def white(p):
    return p == (255, 255, 255)


COLOUR_CLASSES = (("red", reddish), ("green", greenish), ("blue", bluish), ("black", blackish))


def colour_sequence(screen, rows, x_from, x_to):
    """The colours of a painted text line from left to right: each column
    takes the class most of its pixels in rows have, blank columns are
    skipped, and neighbouring columns of one class make one entry."""
    sequence = []
    for x in range(x_from, x_to):
        counts = {name: 0 for name, _ in COLOUR_CLASSES}
        for y in rows:
            pixel = screen.at(x, y)
            for name, test in COLOUR_CLASSES:
                if test(pixel):
                    counts[name] += 1
        name = max(counts, key=counts.get)
        if counts[name] and (not sequence or sequence[-1] != name):
            sequence.append(name)
    return sequence


def files_holding(root, needles):
    """The files under root whose bytes contain any of needles."""
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if any(needle in data for needle in needles):
                found.append(path)
    return found


def clear_forms(secret):
    """The byte strings a secret would show up as if it were kept readable:
    plain, UTF-16LE, hex and base64 at each of the three byte alignments
    (only the characters that the secret's own bytes fix)."""
    raw = secret.encode("utf-8")
    forms = [raw, secret.encode("utf-16-le"), raw.hex().encode(), raw.hex().upper().encode()]
    for shift in range(3):
        encoded = base64.b64encode(b"\0" * shift + raw + b"\0\0")
        start = (shift * 4 + 2) // 3
        end = ((shift + len(raw)) * 4) // 3
        forms.append(encoded[start:end])
    return forms


class Editor:
    """One run of the editor in a temporary home."""

    def __init__(self, xvfb, store, home, log):
        self.home = home
        self.log = log
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": xvfb.display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "QT_QPA_PLATFORM": "xcb", "DBUS_SESSION_BUS_ADDRESS": store.address,
            # The web engine refuses to run as root inside its sandbox, and
            # there is no GPU under Xvfb: the test's business, not the program's.
            "QTWEBENGINE_DISABLE_SANDBOX": "1", "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
        })
        self.env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        self.process = None

    @property
    def settings_file(self):
        return os.path.join(self.home, ".config", PRODUCT, "Settings", "Settings.ini")

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "w", encoding="utf-8") as f:
            f.write(text)

    def settings(self):
        values = {}
        with open(self.settings_file, encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    values[key] = value
        return values

    def x(self, *command, check=True):
        return subprocess.run(list(command), env=self.env, check=check, capture_output=True, text=True,
                              timeout=30).stdout

    def start(self, watch_splash=False, args=()):
        """Starts the editor with args and waits for its main window. With
        watch_splash, returns the geometry of the window shown and gone before
        the main window (None when there was none)."""
        watch = RootWatch(self.env) if watch_splash else None
        try:
            with open(self.log, "ab") as log:
                self.process = subprocess.Popen([ARGS.binary, *args], env=self.env, stdout=log,
                                                stderr=subprocess.STDOUT)

            def main_window():
                if self.process.poll() is not None:
                    raise AssertionError(f"the editor exited with {self.process.returncode}")
                return self.find(MAIN_TITLE)

            main = wait_until(main_window, what="the main window")
            splash = watch.shown_before(int(main)) if watch else None
        finally:
            if watch:
                watch.stop()
        self.focus()
        self.wait_painted()
        return splash

    def wait_painted(self):
        """Waits until the window's status corner and menu bar are drawn (the
        screen behind the window is black)."""
        def painted():
            x, y, w, h = self.geometry()
            screen = self.screen()
            return screen.at(x + 2, y + 2) != (0, 0, 0) and screen.at(x + w - 3, y + h - 3) != (0, 0, 0)
        wait_until(painted, what="the window painted")

    @property
    def window(self):
        """The main window, looked up each time: the first web view makes Qt
        create the window anew under another id."""
        return self.wait_window(MAIN_TITLE)

    def find(self, title_regex):
        """The first visible window whose title matches, or None."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", title_regex, check=False).split()
        return out[0] if out else None

    def wait_window(self, title_regex, timeout=20.0):
        return wait_until(lambda: self.find(title_regex), timeout=timeout, what=f"window {title_regex}")

    def wait_gone(self, title_regex, timeout=20.0):
        wait_until(lambda: not self.find(title_regex), timeout=timeout, what=f"window {title_regex} to go")

    def dialog(self, title_regex):
        """Waits for a window to show, gives it the keyboard, returns it."""
        window = self.wait_window(title_regex)
        self.focus(window)
        return window

    def on_window(self, window, *command):
        """Runs an xdotool command on window, by default the main window,
        looked up afresh and again when it went away in between."""
        if window:
            return self.x("xdotool", *command, window)

        def attempt():
            done = subprocess.run(["xdotool", *command, self.window], env=self.env, capture_output=True, text=True,
                                  timeout=30)
            return done if done.returncode == 0 else None
        return wait_until(attempt, what=f"xdotool {command[0]} on the main window").stdout

    def focus(self, window=None):
        self.on_window(window, "windowfocus", "--sync")

    def title(self, window=None):
        return self.on_window(window, "getwindowname").strip()

    def geometry(self, window=None):
        out = self.on_window(window, "getwindowgeometry", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys):
        self.x("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "25", "--", text)

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def type_lines(self, *lines):
        """Types lines with Return between them (xdotool's own line break
        is a key Qt takes for no break)."""
        for i, line in enumerate(lines):
            if i:
                self.key("Return")
            if line:
                self.type(line)

    def type_lines_into_empty_memo(self, *lines):
        """type_lines, read back through the clipboard and typed again when a
        key was lost: xdotool now and then drops a character while it remaps
        the keyboard for one it has no key for (Cyrillic). The caret ends at
        the end of the text, nothing selected."""
        expected = "\n".join(lines)
        for attempt in range(3):
            self.type_lines(*lines)
            self.key("ctrl+a", "ctrl+c")
            try:
                self.wait_clipboard(expected)
                break
            except AssertionError:
                if attempt == 2:
                    raise
                self.key("Delete")
        self.key("ctrl+End")

    def put_on_clipboard(self, text):
        """Puts text on the clipboard with xclip, which stays behind to hand it
        out (its output must not be waited for)."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.env, input=text.encode("utf-8"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=30)
        wait_until(lambda: self.clipboard() == text, what="the clipboard to take the text")

    def visible_windows(self):
        return self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), check=False).split()

    def clipboard(self):
        return self.x("xclip", "-o", "-selection", "clipboard", check=False)

    def wait_clipboard(self, text):
        held = []

        def holds():
            held[:] = [self.clipboard()]
            return held[0] == text
        try:
            wait_until(holds, what=f"the clipboard to hold {text!r}")
        except AssertionError:
            raise AssertionError(f"the clipboard holds {held[0]!r}, not {text!r}") from None

    def memo_area(self, screen=None):
        """The memo's white rectangle (left, top, right, bottom; right and
        bottom excluded), found on screen: the tallest white run down the
        window's second column, as wide as the white run at its top row."""
        x, y, w, h = self.geometry()
        screen = screen or self.screen()
        top, bottom = max(screen.runs(x + 1, y, y + h, white, vertical=True), key=lambda r: r[1] - r[0])
        left, right = screen.runs(top + 1, x, x + w, white)[0]
        return left, top, right + 1, bottom + 1

    def click_memo(self):
        """Clicks into the memo below its text, as a person does before typing."""
        left, top, right, bottom = self.memo_area()
        self.click((left + right) // 2, bottom - 10)

    def screen(self):
        return Screen(self.env)

    def screenshot(self, path):
        self.x("import", "-window", "root", path, check=False)

    def menu_titles(self):
        """Centres of the menu bar's titles, found by their ink on screen."""
        wx, wy, ww, _ = self.geometry()
        screen = self.screen()
        ink = [any(blackish(screen.at(x, y)) for y in range(wy + 3, wy + 16)) for x in range(wx, wx + ww)]
        titles, start, gap = [], None, 0
        for i, dark in enumerate(ink + [False] * 8):
            if dark:
                start = i if start is None else start
                gap = 0
            elif start is not None:
                gap += 1
                if gap >= 7:
                    titles.append(wx + (start + i - gap) // 2)
                    start, gap = None, 0
        return titles

    def wait_title(self, title):
        wait_until(lambda: self.title() == title, what=f"the caption {title!r}")

    def menu(self, index, downs):
        """Opens the index-th menu of the bar with the mouse and runs its
        downs-th item with the keyboard (separators are skipped)."""
        def five_titles():
            titles = self.menu_titles()
            return titles if len(titles) == 5 else None

        titles = wait_until(five_titles, what="five menu titles")
        _, wy, _, _ = self.geometry()
        self.click(titles[index], wy + 9)
        self.key(*(["Down"] * downs), "Return")

    def quit(self):
        """Alt+F4, as a person closes the window; waits for the process."""
        self.focus()
        self.key("alt+F4")
        return self.process.wait(timeout=30)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)


class EditorTestCase(unittest.TestCase):
    xvfb = None
    store = None

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()
        cls.store = SecretStore()

    @classmethod
    def tearDownClass(cls):
        cls.store.stop()
        cls.xvfb.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="lm-e2e-")
        # The program's output stays out of HOME, whose files a test may search.
        self.logs = tempfile.mkdtemp(prefix="lm-e2e-log-")
        self.editors = []

    def editor(self):
        log = os.path.join(self.logs, f"run{len(self.editors) + 1}.log")
        editor = Editor(self.xvfb, self.store, self.home, log)
        self.editors.append(editor)
        return editor

    def tearDown(self):
        result = self._outcome.result
        failed = any(test is self for test, _ in result.failures + result.errors)
        name = self.id().split(".")[-1]
        if failed and self.editors:
            os.makedirs(ARGS.artifacts, exist_ok=True)
            self.editors[-1].screenshot(os.path.join(ARGS.artifacts, name + ".png"))
            for editor in self.editors:
                if os.path.exists(editor.log):
                    shutil.copy(editor.log, os.path.join(ARGS.artifacts, f"{name}-{os.path.basename(editor.log)}"))
        for editor in self.editors:
            editor.kill()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.logs, ignore_errors=True)


class FirstRunAndRestart(EditorTestCase):
    def test_first_run_with_an_empty_home(self):
        editor = self.editor()
        splash = editor.start(watch_splash=True)
        self.assertIsNotNone(splash, "no splash window was seen before the main window")
        # 278 × 168, in the middle of the 1280 × 1024 screen.
        self.assertEqual(splash, (501, 428, 278, 168))
        self.assertEqual(editor.geometry(), (371, 328, 535, 368))
        self.assertEqual(editor.title(), "Без имени.lm - Lumeridge Page Editor")
        product = os.path.join(self.home, ".config", PRODUCT)
        for folder in ("Settings", "Temp"):
            self.assertTrue(os.path.isdir(os.path.join(product, folder)), folder)
        self.assertEqual(editor.quit(), 0)
        self.assertEqual(editor.settings(), {
            "Left": "371", "Width": "535", "Top": "328", "Height": "368", "Read_Only": "0", "StatusBar": "1",
            "WordWrap": "1", "Browser": "1", "Font": "Lucida Console", "Size": "10", "MarkupCheck": "1",
            "Preview": "0", "Spelling": "1"})

    def test_geometry_and_toggles_survive_a_restart(self):
        editor = self.editor()
        editor.start()
        editor.menu(3, 2)  # Установки → Перенос по словам
        editor.menu(3, 5)  # Установки → Строка состояния
        editor.x("xdotool", "windowmove", "--sync", editor.window, "140", "90")
        editor.x("xdotool", "windowsize", "--sync", editor.window, "700", "500")
        wait_until(lambda: editor.geometry() == (140, 90, 700, 500), what="the moved window")
        self.assertEqual(editor.quit(), 0)
        settings = editor.settings()
        self.assertEqual((settings["WordWrap"], settings["StatusBar"]), ("0", "0"))

        again = self.editor()
        again.start()
        self.assertEqual(again.geometry(), (140, 90, 700, 500))
        # No status bar: no document name written at the bottom left; no word
        # wrap: a horizontal scroll bar, whose arrow is drawn there instead.
        x, y, w, h = again.geometry()
        screen = again.screen()
        bottom = range(y + h - 16, y + h - 1)
        self.assertFalse(any(blackish(screen.at(px, py)) for px in range(x + 24, x + 120) for py in bottom),
                         "the status bar is still shown")
        self.assertTrue(any(blackish(screen.at(px, py)) for px in range(x + 1, x + 14) for py in bottom),
                        "no horizontal scroll bar")
        self.assertEqual(again.quit(), 0)
        self.assertEqual((again.settings()["WordWrap"], again.settings()["StatusBar"]), ("0", "0"))

    def test_hex_left_and_no_browser_tabs(self):
        editor = self.editor()
        editor.write_settings("[Position]\nLeft=0x20\n[Settings]\nBrowser=0\n")
        editor.start()
        x, y, w, h = editor.geometry()
        self.assertEqual(x, 32)
        # No tab strip: right below the menu bar the memo's white begins.
        screen = editor.screen()
        self.assertEqual(screen.at(x + w // 2, y + 30), (255, 255, 255))

        editor.quit()
        shown = self.editor()
        shown.write_settings("[Settings]\nBrowser=1\n")
        shown.start()
        x, y, w, h = shown.geometry()
        self.assertNotEqual(shown.screen().at(x + w // 2, y + 30), (255, 255, 255), "the tab strip is missing")


class TypicalUse(EditorTestCase):
    LINES = ("Welcome to my page", "Привет", "", "Our Logo")
    CONSTRUCT_LINE = "Our ^jpg5:64^Logo^"

    def test_picture_one_line_and_save(self):
        editor = self.editor()
        editor.start()
        editor.type_lines_into_empty_memo(*self.LINES)  # the memo has the focus from the start
        editor.key(*["shift+Left"] * len("Logo"))
        editor.key("ctrl+alt+i")
        # Three picture dialogs exist; the sized one is the visible "Рисунок".
        editor.dialog(r"^Рисунок$")
        editor.type("5")  # the dialog opens in its ID field
        editor.key("Return")
        editor.wait_gone(r"^Рисунок$")
        editor.focus()
        editor.key("ctrl+Home")  # the caret off the construct's line

        page = self.LINES[:-1] + (self.CONSTRUCT_LINE,)
        self.assert_construct_painted(editor)

        editor.key("F2")
        editor.dialog(r"^Преобразование$")
        editor.key("Return")
        editor.wait_gone(r"^Преобразование$")
        editor.wait_clipboard("".join(page))

        editor.focus()
        editor.key("ctrl+s")
        editor.dialog(r"^Сохранить как$")
        editor.type(os.path.join(self.home, "club"))  # the dialog adds ".lm"
        editor.key("Return")
        saved = os.path.join(self.home, "club.lm")
        wait_until(lambda: os.path.exists(saved), what="the saved page")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), "\r\n".join(page).encode("cp1251"))
        wait_until(lambda: editor.title() == "club.lm - Lumeridge Page Editor", what="the caption with the file name")
        self.assertEqual(editor.quit(), 0)

    def assert_construct_painted(self, editor):
        """The construct's line, found by its red: carets and colon red, 64
        green, Our, jpg5 and Logo black, nothing blue."""
        def painted():
            screen = editor.screen()
            left, top, right, bottom = editor.memo_area(screen)
            red_rows = [y for y in range(top, bottom) if screen.runs(y, left, right, reddish)]
            if not red_rows:
                return None
            # The line's ink reaches up and down from its red rows; empty
            # lines above and below keep other lines out.
            def inked(y):
                return any(not white(screen.at(x, y)) for x in range(left, right))
            first, last = red_rows[0], red_rows[-1]
            while first > top and inked(first - 1):
                first -= 1
            while last + 1 < bottom and inked(last + 1):
                last += 1
            return colour_sequence(screen, range(first, last + 1), left, right)

        expected = ["black", "red", "black", "red", "green", "red", "black", "red"]
        seen = []

        def as_expected():
            seen[:] = [painted()]
            return seen[0] == expected
        try:
            wait_until(as_expected, what="the construct painted")
        except AssertionError:
            raise AssertionError(f"colours of the construct's line: {seen[0]}, expected {expected}") from None


class UnsavedText(EditorTestCase):
    # The question's own text is not readable from outside the program (a
    # message box copies itself only on Windows); its buttons are checked by
    # what they do instead. The text is the widget tests' business.
    QUESTION = r"^Lumeridge Page Editor$"

    def ask(self, editor):
        editor.focus()
        editor.key("alt+F4")
        question = editor.dialog(self.QUESTION)
        self.assertNotEqual(question, editor.window)
        return question

    def assert_still_open_with(self, editor, text):
        editor.wait_gone(self.QUESTION)
        self.assertIsNone(editor.process.poll(), "the program closed")
        self.assertIsNotNone(editor.find(MAIN_TITLE), "the main window is gone")
        editor.focus()
        editor.key("ctrl+a", "ctrl+c")
        editor.wait_clipboard(text)

    def test_save_question_at_exit(self):
        editor = self.editor()
        editor.start()
        editor.click_memo()
        editor.type("Draft text")

        self.ask(editor)
        editor.key("Escape")  # "Отмена"
        self.assert_still_open_with(editor, "Draft text")

        self.ask(editor)
        editor.key("Return")  # "Да", the default: the page has no name yet
        editor.dialog(r"^Сохранить как$")
        editor.key("Escape")
        editor.wait_gone(r"^Сохранить как$")
        self.assert_still_open_with(editor, "Draft text")

        self.ask(editor)
        editor.key("Tab", "space")  # "Нет", next to "Да"
        self.assertEqual(editor.process.wait(timeout=30), 0)
        self.assertEqual(files_holding(self.home, [b"Draft text"]), [])


class NickOptionsAndBrowser(EditorTestCase):
    LOGIN = "anna"
    PASSWORD = "Qx7pWz42"

    def test_nick_code_to_the_clipboard(self):
        editor = self.editor()
        editor.start()
        editor.menu(0, 2)  # Файл → Создать ник...
        editor.dialog(r"^Создание ника$")
        editor.key("Return")  # "Скопировать", the default button
        editor.wait_clipboard("User:Black:White;")
        self.assertEqual(editor.quit(), 0)

    def test_password_survives_a_restart_and_opens_the_personal_page(self):
        site = SiteServer()
        self.addCleanup(site.stop)
        settings = f"[Addresses]\nSite={site.address}\n"

        editor = self.editor()
        editor.write_settings(settings)
        editor.start()
        editor.menu(3, 8)  # Установки → Настройки...
        editor.dialog(r"^Настройки$")
        editor.type(self.LOGIN)  # the login field has the focus
        editor.key("Tab")
        editor.type(self.PASSWORD)
        editor.key("Return")
        editor.wait_gone(r"^Настройки$")
        self.assertEqual(editor.quit(), 0)
        self.assert_password_kept_secret()

        again = self.editor()
        again.write_settings(settings)
        again.start()
        again.click_memo()
        again.key("ctrl+Tab")  # to the browser tab
        personal = f"/{self.LOGIN}-{self.PASSWORD}"
        # The first web view makes Qt create the main window anew; a click
        # that falls into that moment is lost, so the button is clicked again
        # until the site has the request.
        for attempt in range(3):
            again.click(*self.personal_page_button(again))
            try:
                wait_until(lambda: any(path == personal for path, _ in site.requests), timeout=15,
                           what=f"GET {personal} at the site")
                break
            except AssertionError:
                if attempt == 2:
                    raise
                print(f"no request after click {attempt + 1} on the personal page button", file=sys.stderr)
        self.assertEqual({agent for path, agent in site.requests if path == personal}, {"Quilltag Browser"})
        self.assertEqual(again.quit(), 0)
        self.assert_password_kept_secret()

    def assert_password_kept_secret(self):
        self.assertTrue(files_holding(self.home, [self.LOGIN.encode()]), "the options were not saved under HOME")
        self.assertEqual(files_holding(self.home, clear_forms(self.PASSWORD)), [],
                         "the password is readable under HOME")

    def personal_page_button(self, editor):
        """The browser toolbar's fifth button, found on screen: the first row
        near the top that crosses at least seven things apart from the
        background, the sixth of them wide (the five buttons' icons, the
        address box, the go button)."""
        def find():
            x, y, w, h = editor.geometry()
            screen = editor.screen()
            background = screen.at(x + w - 3, y + 40)
            for row in range(y + 30, y + 90):
                things = screen.runs(row, x, x + w, lambda p: p != background, min_width=8, max_gap=2)
                if len(things) >= 7 and things[5][1] - things[5][0] > 150:
                    first, last = things[4]
                    return (first + last) // 2, row
            return None
        return wait_until(find, what="the browser toolbar")


class WebViewsWithoutBlack(EditorTestCase):
    """The first web view of a window once made X create the window anew as
    an OpenGL window, black until the engine's first frame: the main window
    at the first showing of the browser tab, the nick builder for seconds.
    Each window must keep its X window and never show a large black area
    (the screen behind the windows is black, so a window not drawn shows
    black too)."""

    # Text, frames and the nick's black swatch stay far below this share.
    BLACK_LIMIT = 0.2

    def black_share(self, screen, geometry):
        x, y, w, h = geometry
        points = [(px, py) for py in range(y, y + h, 3) for px in range(x, x + w, 3)]
        return sum(1 for px, py in points if screen.at(px, py) == (0, 0, 0)) / len(points)

    def watch(self, editor, window, done, settle=1.5):
        """Screenshots of window until done() holds and settle seconds more
        have passed; the largest black share seen."""
        worst, finished = 0.0, None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            worst = max(worst, self.black_share(editor.screen(), editor.geometry(window)))
            if finished is None and done():
                finished = time.monotonic()
            if finished is not None and time.monotonic() - finished > settle:
                return worst
        raise AssertionError("the page did not come")

    def assert_not_unmapped(self, watch, window, what):
        watch.sync()
        with watch.lock:
            events = list(watch.events)
        self.assertNotIn(("unmap", int(window)), [(kind, number) for kind, number, _ in events],
                         f"{what} was made anew")

    def test_browser_tab_and_nick_builder(self):
        site = SiteServer()
        self.addCleanup(site.stop)
        editor = self.editor()
        editor.write_settings(f"[Addresses]\nSite={site.address}\n")
        options = os.path.join(self.home, ".config", "LM VizeZevura", "Options.conf")
        os.makedirs(os.path.dirname(options), exist_ok=True)
        with open(options, "w", encoding="utf-8") as f:
            f.write("[Program]\nRefreshBrowser=1\n")
        editor.start()
        main = editor.window
        watch = RootWatch(editor.env)
        self.addCleanup(watch.stop)

        editor.click_memo()
        editor.key("ctrl+Tab")  # to the browser tab: the front page loads
        black = self.watch(editor, main, lambda: any(path == "/" for path, _ in site.requests))
        self.assertEqual(editor.find(MAIN_TITLE), main, "the main window was made anew")
        self.assert_not_unmapped(watch, main, "the main window")
        self.assertLess(black, self.BLACK_LIMIT, "the main window showed black")

        editor.menu(0, 2)  # Файл → Создать ник...
        nick = editor.wait_window(r"^Создание ника$")
        # Watched from its showing for as long as the old black lasted.
        black = self.watch(editor, nick, lambda: True, settle=3)
        self.assertEqual(editor.find(r"^Создание ника$"), nick, "the nick builder was made anew")
        self.assert_not_unmapped(watch, nick, "the nick builder")
        self.assertLess(black, self.BLACK_LIMIT, "the nick builder showed black")
        self.assertEqual(editor.quit(), 0)


class PagesFromAnywhere(EditorTestCase):
    """A page named on the command line, a file dropped from another
    program, and the recent files across runs."""

    def page(self, name, text):
        path = os.path.join(self.home, name)
        with open(path, "wb") as f:
            f.write(text.encode("cp1251"))
        return path

    def text_of(self, editor):
        editor.focus()
        editor.key("ctrl+a", "ctrl+c")
        return editor

    def test_file_on_the_command_line_is_open(self):
        path = self.page("клуб.lm", "Club page ^br^")
        editor = self.editor()
        editor.start(args=[path])
        editor.wait_title("клуб.lm - Lumeridge Page Editor")
        self.text_of(editor).wait_clipboard("Club page ^br^")
        self.assertEqual(editor.quit(), 0)

    def test_dropped_file_opens_after_the_save_question(self):
        if not ARGS.drag_source:
            self.skipTest("no --drag-source")
        dropped = self.page("dropped.lm", "Dropped page")
        editor = self.editor()
        editor.start()
        editor.click_memo()
        editor.type("Draft")
        with open(editor.log, "ab") as log:
            source = subprocess.Popen([ARGS.drag_source, dropped], env=editor.env, stdout=log,
                                      stderr=subprocess.STDOUT)

        def stop_source():
            source.kill()
            source.wait(timeout=10)
        self.addCleanup(stop_source)
        window = editor.wait_window(r"^Drag source$")
        sx, sy, sw, sh = editor.geometry(window)
        left, top, right, bottom = editor.memo_area()
        tx, ty = (left + right) // 2, (top + bottom) // 2
        # Pressed in the source, which starts the drag; moved over the memo
        # in steps, as a hand does, then let go.
        steps = []
        for i in range(1, 9):
            steps += ["mousemove", str(sx + sw // 2 + (tx - sx - sw // 2) * i // 8),
                      str(sy + sh // 2 + (ty - sy - sh // 2) * i // 8), "sleep", "0.1"]
        editor.x("xdotool", "mousemove", "--sync", str(sx + sw // 2), str(sy + sh // 2), "mousedown", "1",
                 "sleep", "0.3", *steps, "sleep", "0.3", "mouseup", "1")
        editor.dialog(r"^Lumeridge Page Editor$")  # the save question: the page has unsaved text
        editor.key("Tab", "space")  # "Нет", next to "Да"
        editor.wait_title("dropped.lm - Lumeridge Page Editor")
        self.text_of(editor).wait_clipboard("Dropped page")
        self.assertEqual(editor.quit(), 0)

    def test_recent_list_survives_a_restart_and_opens_the_right_file(self):
        first = self.page("first.lm", "First page")
        second = self.page("second.lm", "Second page")
        for path in (first, second):
            editor = self.editor()
            editor.start(args=[path])
            editor.wait_title(os.path.basename(path) + " - Lumeridge Page Editor")
            self.assertEqual(editor.quit(), 0)

        again = self.editor()
        again.start()
        self.assertEqual(again.title(), "Без имени.lm - Lumeridge Page Editor")
        # Файл → Последние файлы (the sixth item) → "&2", the older page.
        titles = wait_until(lambda: (lambda t: t if len(t) == 5 else None)(again.menu_titles()),
                            what="five menu titles")
        _, wy, _, _ = again.geometry()
        again.click(titles[0], wy + 9)
        again.key(*(["Down"] * 6), "Right", "2")
        again.wait_title("first.lm - Lumeridge Page Editor")
        self.text_of(again).wait_clipboard("First page")
        self.assertEqual(again.quit(), 0)


def wavy_rows(screen, area):
    """Rows of area (left, top, right, bottom) holding a red run at least 12
    pixels wide, small gaps joined: a wavy underline, not a red "^"."""
    left, top, right, bottom = area
    return [y for y in range(top, bottom) if screen.runs(y, left, right, reddish, min_width=12, max_gap=3)]


class MarkupCheckAndPreview(EditorTestCase):
    BROKEN = "Cat ^jpg12a^Cat^ end"

    def test_wavy_underline_and_next_problem(self):
        editor = self.editor()
        editor.start()
        editor.type(self.BROKEN)
        underlined = wait_until(lambda: wavy_rows(editor.screen(), editor.memo_area()),
                                what="a wavy underline under the broken picture")
        editor.key("ctrl+Home")
        editor.key("F8")
        editor.key("ctrl+c")
        editor.wait_clipboard("12a")
        # Typing the right ID over the selection mends it: the underline goes.
        editor.type("12")
        wait_until(lambda: not wavy_rows(editor.screen(), editor.memo_area()), what="the underline gone")
        self.assertTrue(underlined)

    def test_preview_follows_typing(self):
        editor = self.editor()
        editor.start()
        editor.type("Hello ^br^World")
        alone = editor.memo_area()
        editor.key("F5")
        x, y, w, h = editor.geometry()

        def pane():
            # The memo gives up room; the pane beside it shows ink. While
            # the splitter lays the page out the memo may not be found.
            try:
                left, top, right, bottom = editor.memo_area()
            except ValueError:
                return None
            if right >= alone[2] - 40:
                return None
            screen = editor.screen()
            box = (right + 24, top + 2, x + w - 4, bottom - 2)
            ink = [screen.at(px, py) for py in range(box[1], box[3], 2) for px in range(box[0], box[2], 2)]
            return (box, ink) if any(blackish(p) for p in ink) else None

        box, before = wait_until(pane, what="the preview beside the memo")
        editor.key("ctrl+End")
        editor.type(" and more words here")

        def changed():
            screen = editor.screen()
            now = [screen.at(px, py) for py in range(box[1], box[3], 2) for px in range(box[0], box[2], 2)]
            return now != before

        wait_until(changed, what="the preview changed after typing")


class Spelling(EditorTestCase):
    # A misspelt word in text, and the same letters as a login, which is
    # markup and never checked.
    TEXT = "Мы превет тут\n^u:превет^"

    def line_bands(self, screen, area):
        """The memo's text lines as (first, last) row ranges, by their ink."""
        left, top, right, bottom = area
        inked = [y for y in range(top, bottom) if any(not white(screen.at(x, y)) for x in range(left, right))]
        bands = []
        for y in inked:
            if bands and y - bands[-1][1] <= 1:
                bands[-1][1] = y
            else:
                bands.append([y, y])
        return bands

    def widest_red(self, screen, area, band):
        """The widest red run of a band's rows: a wavy underline is a long one,
        carets and colons are narrow."""
        left, _, right, _ = area
        best = (0, 0, 0)
        for y in range(band[0], band[1] + 1):
            for a, b in screen.runs(y, left, right, reddish, max_gap=3):
                if b - a + 1 > best[0]:
                    best = (b - a + 1, a, y)
        return best

    def test_wavy_underline_and_a_suggestion_from_the_popup(self):
        editor = self.editor()
        editor.start()
        editor.click_memo()
        editor.put_on_clipboard(self.TEXT)
        editor.key("ctrl+v")
        state = {}

        def underlined():
            screen = editor.screen()
            area = editor.memo_area(screen)
            bands = self.line_bands(screen, area)
            if len(bands) != 2:
                return None
            text, construct = (self.widest_red(screen, area, band) for band in bands)
            state.update(text=text, construct=construct, bands=bands)
            return text[0] >= 30
        try:
            wait_until(underlined, what="the wavy underline")
        except AssertionError:
            raise AssertionError(f"no underline under the misspelt word: {state}") from None
        # The login's red is its carets and colon alone.
        self.assertLess(state["construct"][0], 16, f"the construct is underlined: {state}")

        width, start, row = state["text"]
        windows = len(editor.visible_windows())
        editor.x("xdotool", "mousemove", "--sync", str(start + width // 2), str(row - 6), "click", "3")
        wait_until(lambda: len(editor.visible_windows()) > windows, what="the popup menu")
        editor.key("Down", "Return")  # the first suggestion
        wait_until(lambda: len(editor.visible_windows()) == windows, what="the popup menu to close")
        editor.focus()
        editor.key("ctrl+a", "ctrl+c")
        editor.wait_clipboard("Мы привет тут\n^u:превет^")
        editor.click_memo()  # the selection off the text

        def clean():
            screen = editor.screen()
            area = editor.memo_area(screen)
            bands = self.line_bands(screen, area)
            return len(bands) == 2 and self.widest_red(screen, area, bands[0])[0] < 16
        wait_until(clean, what="the underline gone with the word replaced")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    # The program files are dragged from; without it the drop is not tested.
    parser.add_argument("--drag-source")
    parser.add_argument("--artifacts", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
