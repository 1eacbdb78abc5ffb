#!/usr/bin/env python3
"""Pasting from an X clipboard that nobody owns, end to end: the real program
in a real X window under Xvfb. Qt 6.4's own paste path crashed there (copy in
the editor, quit, start again, Ctrl+V), taking the unsaved text with it.

No clipboard manager runs on the test's X server, so when the program that
copied quits, the clipboard is left without an owner (Qt hands its clipboard
over only to a running manager). Should one keep the text after all, a paste
must give that text; either way the program must live on.

Built on the window test's harness (private X server, session bus, keyring,
temporary HOME, polling waits, artifacts of each failure)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_window  # noqa: E402
from e2e_window import EditorTestCase, wait_until  # noqa: E402

QUESTION = r"^Lumeridge Page Editor$"


class OwnerlessClipboard(EditorTestCase):
    def quit_without_saving(self, editor):
        editor.focus()
        editor.key("alt+F4")
        editor.dialog(QUESTION)
        editor.key("Tab", "space")  # "Нет", next to "Да"
        self.assertEqual(editor.process.wait(timeout=30), 0)

    def assert_alive(self, editor, after):
        # A crash takes a moment to end the process: give it one.
        time.sleep(0.5)
        self.assertIsNone(editor.process.poll(), f"the program died after {after}")

    def popup_paste(self, editor):
        """Вставить from the memo's popup menu, opened below the text (a
        right click leaves the caret where it is)."""
        left, top, right, bottom = editor.memo_area()
        editor.x("xdotool", "mousemove", "--sync", str((left + right) // 2), str(bottom - 10), "click", "3")
        editor.key("Down", "Down", "Down", "Return")  # Вырезать, Копировать, Вставить

    def offer_once(self, editor, text):
        """Puts text on the clipboard with an xclip that quits after handing
        it out once; the test's own read is that once, so afterwards the
        clipboard has no owner."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "-loops", "1"], env=editor.env,
                       input=text.encode("utf-8"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=30)
        self.assertEqual(editor.clipboard(), text)
        wait_until(lambda: not owned(editor), what="xclip to quit and leave the clipboard without an owner")

    def test_paste_with_the_copying_program_gone(self):
        first = self.editor()
        first.start()
        first.click_memo()
        first.type("copied then quit")
        first.key("ctrl+a", "ctrl+c", "ctrl+End")
        first.wait_clipboard("copied then quit")
        self.quit_without_saving(first)
        # What the clipboard holds now: nothing, unless a manager took it.
        kept = first.clipboard() if owned(first) else ""

        second = self.editor()
        second.start()
        second.click_memo()
        second.type("A")
        second.key("ctrl+v")
        self.assert_alive(second, "Ctrl+V")
        second.menu(1, 4)  # Правка → Вставить
        self.assert_alive(second, "Правка → Вставить")
        second.focus()
        second.key("shift+Insert")
        self.assert_alive(second, "Shift+Insert")
        self.popup_paste(second)
        self.assert_alive(second, "the popup's Вставить")
        second.focus()
        second.type("B")

        # The find dialog's field pastes nothing either, and lives.
        second.key("alt+f")
        second.dialog(r"^Найти$")
        second.key("ctrl+v")
        self.assert_alive(second, "Ctrl+V in the find field")
        second.key("Escape")
        second.wait_gone(r"^Найти$")

        # The same with the program running: the owner quits under it.
        self.offer_once(second, "handed out once")
        second.focus()
        second.key("ctrl+v")
        self.assert_alive(second, "Ctrl+V after xclip quit")
        second.type("C")

        # A live owner's text arrives whole, Cyrillic included.
        second.put_on_clipboard("живой владелец")
        second.focus()
        second.key("ctrl+v")
        second.menu(1, 4)
        self.popup_paste(second)
        self.assert_alive(second, "pasting a live owner's text")

        second.focus()
        second.key("ctrl+a", "ctrl+c")
        second.wait_clipboard("A" + kept * 4 + "B" + "C" + "живой владелец" * 3)
        self.quit_without_saving(second)


def owned(editor):
    """True when some program owns the clipboard (xclip then reads from it)."""
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=editor.env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=30).returncode == 0


if __name__ == "__main__":
    e2e_window.main()
