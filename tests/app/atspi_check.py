#!/usr/bin/python3
"""The window as a screen reader sees it on the desktop's accessibility bus (AT-SPI).

Run inside a private session bus and X server (the test does: xvfb-run, dbus-run-session). Starts
the accessibility bus and the player on a folder of two bitmaps, then checks through pyatspi that
every control is announced with its role and name, that the four speed buttons are push buttons
with a Press action and no focus, and that pressing ＞ and ■ through that action does what a click
does: ＞ opens the next entry (the window's name becomes it), ■ latches (pressed) and releases.
Exits 77 (skipped) when pyatspi or the bus launcher is missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("pyatspi is not installed")
    sys.exit(77)

LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
LIMIT = 60  # seconds for anything to appear: generous, the work is checked, not the time


def bitmap(path):
    """A 1x1 24-bit Windows bitmap."""
    pixels = b"\x00\x00\xff\x00"
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def wait_for(what, get):
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        value = get()
        if value:
            return value
        time.sleep(0.05)
    sys.exit("FAIL: %s did not happen within %d s" % (what, LIMIT))


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "qwplayer":
            return app
    return None


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def main():
    player = sys.argv[1]
    launcher = next((p for p in LAUNCHERS if os.path.exists(p)), None)
    if not launcher:
        print("the accessibility bus launcher is not installed")
        sys.exit(77)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", QW_LANG="",
               SDL_AUDIODRIVER="dummy")
    folder = tempfile.mkdtemp()
    bitmap(os.path.join(folder, "a.bmp"))
    bitmap(os.path.join(folder, "b.bmp"))
    bus = subprocess.Popen([launcher, "--launch-immediately"])
    window = None
    failures = []
    try:
        window = subprocess.Popen([player, folder], env=env, cwd=folder)
        app = wait_for("the player on the bus", find_app)
        frame = wait_for("the window's controls",
                         lambda: next((n for n in nodes(app) if n.name == "ファイル一覧"), None) and app[0])

        def control(role, name):
            return next((n for n in nodes(app) if n.getRoleName() == role and n.name == name), None)

        expected = [("combo box", "ドライブ"), ("list", "フォルダ一覧"), ("combo box", "ディスク検索"),
                    ("list", "ファイル一覧"), ("check box", "オートリピート"), ("panel", "再生終了時"),
                    ("text", "間隔(ms)"), ("push button", "保存"), ("push button", "前へ"),
                    ("push button", "再生・停止"), ("push button", "次へ")]
        for role, name in expected:
            if control(role, name) is None:
                failures.append("no %s named %s" % (role, name))
        for name in ("保存", "前へ", "再生・停止", "次へ"):
            button = control("push button", name)
            if button is None:
                continue
            if actions(button) != ["Press"]:
                failures.append("%s has the actions %s" % (name, actions(button)))
            if button.getState().contains(pyatspi.STATE_FOCUSABLE):
                failures.append("%s takes the focus" % name)
        picture = next((n for n in nodes(app) if n.name.startswith("画像")), None)
        if picture is None:
            failures.append("the picture area is not named")

        # The folder given is entered and listed with its first entry selected: ＞ opens the second.
        wait_for("the folder's entries", lambda: control("list", "ファイル一覧").childCount == 2)
        press(control("push button", "次へ"))
        wait_for("the next entry opened", lambda: frame.name == "b.bmp")
        wait_for("the picture area named", lambda: any(n.name == "画像 b.bmp、1×1 ピクセル" for n in nodes(app)))
        play = control("push button", "再生・停止")
        press(play)
        wait_for("■ latched", lambda: play.getState().contains(pyatspi.STATE_PRESSED))
        if play.getRoleName() != "push button":
            failures.append("■ latched is a %s" % play.getRoleName())
        press(play)
        wait_for("■ released", lambda: not play.getState().contains(pyatspi.STATE_PRESSED))
    finally:
        if window:
            window.terminate()
            window.wait(LIMIT)
        bus.terminate()
        bus.wait(LIMIT)
        shutil.rmtree(folder)
    for failure in failures:
        print("FAIL:", failure)
    # TERM ends the window with 143, as the shell tells of a program that TERM ended.
    if window and window.returncode not in (143, -15):
        failures.append("the player ended with %d" % window.returncode)
        print("FAIL: the player ended with", window.returncode)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
