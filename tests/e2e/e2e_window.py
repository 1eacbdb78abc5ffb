#!/usr/bin/env python3
"""The editor end to end: the real binary in a real X window under Xvfb, used
through the keyboard, mouse, clipboard and file dialogs as a person would.

Every scenario gets its own temporary HOME; the script kills only the
processes it started and leaves a screenshot of each failure in the
artifacts folder. It waits by polling, never by fixed sleeps.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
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
    """A private X server for the whole run."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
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


def reddish(p):
    return p[0] - p[1] > 90 and p[0] - p[2] > 90


def greenish(p):
    return p[1] - p[0] > 40 and p[1] - p[2] > 40 and p[0] < 140


def bluish(p):
    return p[2] - p[0] > 90 and p[2] - p[1] > 90


def blackish(p):
    return max(p) < 110 and max(p) - min(p) < 40


class Editor:
    """One run of the editor in a temporary home."""

    def __init__(self, xvfb, home):
        self.home = home
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": xvfb.display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "QT_QPA_PLATFORM": "xcb",
        })
        self.env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        self.process = None
        self.window = None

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

    def start(self, watch_splash=False):
        self.process = subprocess.Popen([ARGS.binary], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        splash_seen = False

        def main_window():
            nonlocal splash_seen
            if watch_splash and not splash_seen:
                splash_seen = bool(self.find(r"^Загрузка\.\.\.$"))
            if self.process.poll() is not None:
                raise AssertionError(f"the editor exited with {self.process.returncode}")
            return self.find(MAIN_TITLE)

        self.window = wait_until(main_window, interval=0.005, what="the main window")
        self.focus(self.window)
        self.wait_painted()
        return splash_seen

    def wait_painted(self):
        """Waits until the window's status corner and menu bar are drawn (the
        screen behind the window is black)."""
        def painted():
            x, y, w, h = self.geometry()
            screen = self.screen()
            return screen.at(x + 2, y + 2) != (0, 0, 0) and screen.at(x + w - 3, y + h - 3) != (0, 0, 0)
        wait_until(painted, what="the window painted")

    def find(self, title_regex):
        """The first visible window whose title matches, or None."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", title_regex, check=False).split()
        return out[0] if out else None

    def wait_window(self, title_regex, timeout=20.0):
        return wait_until(lambda: self.find(title_regex), timeout=timeout, what=f"window {title_regex}")

    def focus(self, window):
        self.x("xdotool", "windowfocus", "--sync", window)

    def title(self, window=None):
        return self.x("xdotool", "getwindowname", window or self.window).strip()

    def geometry(self, window=None):
        out = self.x("xdotool", "getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys):
        self.x("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "25", "--", text)

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def clipboard(self):
        return self.x("xclip", "-o", "-selection", "clipboard", check=False)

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
        self.focus(self.window)
        self.key("alt+F4")
        return self.process.wait(timeout=30)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)


class EditorTestCase(unittest.TestCase):
    xvfb = None

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="lm-e2e-")
        self.editors = []

    def editor(self):
        editor = Editor(self.xvfb, self.home)
        self.editors.append(editor)
        return editor

    def tearDown(self):
        result = self._outcome.result
        failed = any(test is self for test, _ in result.failures + result.errors)
        if failed and self.editors:
            os.makedirs(ARGS.artifacts, exist_ok=True)
            self.editors[-1].screenshot(os.path.join(ARGS.artifacts, self.id().split(".")[-1] + ".png"))
        for editor in self.editors:
            editor.kill()
        shutil.rmtree(self.home, ignore_errors=True)


class FirstRunAndRestart(EditorTestCase):
    def test_first_run_with_an_empty_home(self):
        editor = self.editor()
        self.assertTrue(editor.start(watch_splash=True), "the splash window was not seen before the main window")
        self.assertEqual(editor.geometry(), (371, 328, 535, 368))
        self.assertEqual(editor.title(), "Без имени.lm - Lumeridge Page Editor")
        product = os.path.join(self.home, ".config", PRODUCT)
        for folder in ("Settings", "Temp"):
            self.assertTrue(os.path.isdir(os.path.join(product, folder)), folder)
        self.assertEqual(editor.quit(), 0)
        self.assertEqual(editor.settings(), {
            "Left": "371", "Width": "535", "Top": "328", "Height": "368", "Read_Only": "0", "StatusBar": "1",
            "WordWrap": "1", "Browser": "1", "Font": "Lucida Console", "Size": "10"})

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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artifacts", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
