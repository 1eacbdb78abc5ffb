#!/usr/bin/env python3
"""Never losing a page, end to end: the real program in a real X window under
Xvfb is killed with SIGKILL after typing, and the next start brings the text
back; two programs running at once keep to their own recovery copies.

Built on the window test's harness (private X server, session bus, keyring,
temporary HOME, polling waits, artifacts of each failure)."""
import glob
import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_window  # noqa: E402
from e2e_window import MAIN_TITLE, Editor, EditorTestCase, wait_until  # noqa: E402

RECOVERY_TITLE = r"^Восстановление страниц$"


class OwnEditor(Editor):
    """An editor whose windows are looked up among its own process's only,
    so two runs side by side are told apart."""

    def find(self, title_regex):
        if not self.process:
            return None
        out = self.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", title_regex,
                     check=False).split()
        return out[0] if out else None


class CrashRecovery(EditorTestCase):
    def editor(self):
        log = os.path.join(self.logs, f"run{len(self.editors) + 1}.log")
        editor = OwnEditor(self.xvfb, self.store, self.home, log)
        self.editors.append(editor)
        return editor

    @property
    def recovery_folder(self):
        return os.path.join(self.home, ".local", "state", "Kestrin SoftWare", "Lumeridge Page Editor", "Recovery")

    def copies(self):
        """The recovery copies on disk: path → (header fields, text)."""
        found = {}
        for path in glob.glob(os.path.join(self.recovery_folder, "*.lmr")):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                continue  # replaced between listing and reading
            magic, header, body = data.split(b"\n", 2)
            self.assertEqual(magic, b"LMRECOVERY 1")
            found[path] = (json.loads(header), body.decode("utf-16-le"))
        return found

    def wait_copy_holding(self, text):
        def holding():
            return [path for path, (_, body) in self.copies().items() if body == text]
        return wait_until(holding, timeout=20, what=f"a recovery copy holding {text!r}")[0]

    def start_typing(self, editor, text):
        """Starts the editor and types text into its page, as a person does
        after clicking into it; the page is read back to be sure."""
        editor.start()
        editor.click_memo()
        editor.type(text)
        editor.key("ctrl+a", "ctrl+c", "ctrl+End")
        editor.wait_clipboard(text)

    def crash(self, editor):
        os.kill(editor.process.pid, signal.SIGKILL)
        editor.process.wait(timeout=10)

    def save_as(self, editor, name):
        """Saves the page under name in HOME through the save dialog. A busy
        machine can lose keys typed while the dialog settles: the name is
        typed again until the file is there."""
        path = os.path.join(self.home, name + ".lm")
        editor.key("ctrl+s")
        dialog = editor.dialog(r"^Сохранить как$")
        for _ in range(3):
            editor.focus(dialog)
            editor.key("ctrl+a")
            editor.type(os.path.join(self.home, name))
            editor.key("Return")
            try:
                wait_until(lambda: os.path.exists(path), timeout=5, what="the saved page")
                break
            except AssertionError:
                pass
        wait_until(lambda: editor.title() == f"{name}.lm - Lumeridge Page Editor", what="the caption with the name")
        return path

    def test_killed_after_typing_then_restored(self):
        editor = self.editor()
        self.start_typing(editor, "Saved line")
        page = self.save_as(editor, "club")
        self.assertEqual(self.copies(), {}, "a saved page needs no recovery copy")
        editor.focus()
        editor.key("Return")
        editor.type("typed after saving")
        text = "Saved line\ntyped after saving"
        copy = self.wait_copy_holding(text)
        header, _ = self.copies()[copy]
        self.assertEqual(header["document"], page)
        self.assertEqual(header["baseSize"], len("Saved line"))
        self.assertEqual(oct(os.stat(copy).st_mode & 0o777), oct(0o600))
        self.assertEqual(oct(os.stat(self.recovery_folder).st_mode & 0o777), oct(0o700))
        self.crash(editor)

        again = self.editor()
        again.start()
        again.dialog(RECOVERY_TITLE)
        again.key("Return")  # "Восстановить", the default
        again.wait_gone(RECOVERY_TITLE)
        again.focus()
        self.assertEqual(again.title(), "club.lm - Lumeridge Page Editor")
        again.key("ctrl+a", "ctrl+c")
        again.wait_clipboard(text)
        with open(page, "rb") as f:
            self.assertEqual(f.read(), b"Saved line", "restoring changed the file on disk")
        self.assertEqual(len(self.copies()), 1, "the restored text must stay safe until saved")

        # Ctrl+S writes where the page belonged, without asking for a name.
        again.key("ctrl+End", "ctrl+s")
        wait_until(lambda: open(page, "rb").read() == text.replace("\n", "\r\n").encode("cp1251"),
                   what="the restored page saved to its file")
        wait_until(lambda: self.copies() == {}, what="the copy removed after the save")
        self.assertEqual(again.quit(), 0)

    def test_discarded_copy_is_gone(self):
        editor = self.editor()
        self.start_typing(editor, "a draft to throw away")
        self.wait_copy_holding("a draft to throw away")
        self.crash(editor)

        again = self.editor()
        again.start()
        again.dialog(RECOVERY_TITLE)
        again.key("Tab", "Tab", "Tab", "space")  # from the list to "Удалить"
        again.wait_window(r"^Lumeridge Page Editor$")
        again.key("Tab", "space")  # "Да": the default is "Нет"
        again.wait_gone(RECOVERY_TITLE)
        wait_until(lambda: self.copies() == {}, what="the discarded copy to go")
        again.focus()
        self.assertEqual(again.title(), "Без имени.lm - Lumeridge Page Editor")
        self.assertEqual(again.quit(), 0)

        # Nothing is offered any more.
        third = self.editor()
        third.start()
        time.sleep(1)
        self.assertIsNone(third.find(RECOVERY_TITLE))
        self.assertEqual(third.quit(), 0)

    def test_two_running_programs_keep_their_own_copies(self):
        first = self.editor()
        self.start_typing(first, "first program")
        mine = self.wait_copy_holding("first program")

        second = self.editor()
        self.start_typing(second, "second program")
        self.assertIsNone(second.find(RECOVERY_TITLE), "a running program's copy was offered")
        theirs = self.wait_copy_holding("second program")
        self.assertNotEqual(mine, theirs)
        self.assertEqual(self.copies()[mine][1], "first program")

        # The first one ends normally: its copy goes, the other's stays.
        first.focus()
        first.key("alt+F4")
        first.dialog(r"^Lumeridge Page Editor$")
        first.key("Tab", "space")  # "Нет": leave without saving
        self.assertEqual(first.process.wait(timeout=30), 0)
        self.assertEqual(list(self.copies()), [theirs])
        second.kill()


if __name__ == "__main__":
    e2e_window.main()
