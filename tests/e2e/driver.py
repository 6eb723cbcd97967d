"""Drives the real Tessaly program from outside, as a person at an X display
would: keys and mouse through xdotool, screenshots of the screen, and the
program's screen report (TESSALY_SCREEN_PROBE) to find what is shown where.
Nothing here calls into the program."""
import json
import os
import signal
import subprocess
import time


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=60.0, step=0.05):
    """Polls probe() until it returns something true; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout("timed out waiting for " + what)
        time.sleep(step)


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=60)


class Program:
    """The tessaly process with its screen report."""

    def __init__(self, exe, args, env, probe_file, log_file):
        self.probe_file = probe_file
        self.log_file = log_file
        self.last_sequence = 0
        self.delays = []
        if os.path.exists(probe_file):
            os.remove(probe_file)
        self.proc = subprocess.Popen([exe, *args], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(log_file + ".stderr", "ab"))

    def alive(self):
        return self.proc.poll() is None

    def report(self, timeout=60.0):
        """Asks the program for a fresh screen report and returns it."""
        if self.last_sequence == 0:
            # The program takes the signal once its first report is there.
            def first():
                if not self.alive():
                    raise AssertionError("the program ended (exit %s)" % self.proc.returncode)
                return os.path.exists(self.probe_file)
            wait_for("the program's first screen report", first, timeout)
            with open(self.probe_file, "rb") as f:
                self.last_sequence = json.loads(f.read())["sequence"]
        want = self.last_sequence + 1
        self.proc.send_signal(signal.SIGUSR1)

        def fresh():
            if not self.alive():
                raise AssertionError("the program ended (exit %s)" % self.proc.returncode)
            try:
                with open(self.probe_file, "rb") as f:
                    data = json.loads(f.read())
            except (OSError, ValueError):
                return None
            return data if data["sequence"] >= want else None

        data = wait_for("a screen report", fresh, timeout)
        self.last_sequence = data["sequence"]
        self.delays.append(data["longestDelayMs"])
        return data

    def until(self, what, cond, timeout=90.0):
        """Polls screen reports until cond(report) gives something true; the report."""
        last = [None]

        def check():
            last[0] = self.report()
            return cond(last[0])

        try:
            wait_for(what, check, timeout, step=0.1)
            return last[0]
        except Timeout:
            raise Timeout("timed out waiting for %s; windows: %s" % (what, summary(last[0])))

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("the program did not end within %s s" % timeout)

    def kill(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait(30)


# ---- finding things in a report -------------------------------------------

def summary(report):
    if not report:
        return "(none)"
    return [(w["class"], w.get("title")) for w in report["windows"]]


def windows(report, cls=None, title=None):
    out = []
    for w in report["windows"]:
        if cls and w["class"] != cls:
            continue
        if title and title not in (w.get("title") or ""):
            continue
        out.append(w)
    return out


def window(report, cls=None, title=None):
    found = windows(report, cls, title)
    return found[0] if found else None


def widgets(win, cls=None, name=None, text=None):
    out = []
    for w in win["widgets"]:
        if cls and w["class"] != cls:
            continue
        if name and w["name"] != name:
            continue
        if text is not None and w.get("text") != text:
            continue
        out.append(w)
    return out


def widget(win, cls=None, name=None, text=None):
    found = widgets(win, cls, name, text) if win else []
    return found[0] if found else None


def rows(w):
    return w.get("rows", []) if w else []


def row(w, text):
    for r in rows(w):
        if r["text"] == text:
            return r
    return None


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def click(rect, button=1):
    x, y = centre(rect)
    xdo("mousemove", "--sync", x, y)
    xdo("click", button)


def key(*keys):
    xdo("key", "--clearmodifiers", *keys)


def type_text(text):
    xdo("type", "--delay", "40", text)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True, timeout=60)
