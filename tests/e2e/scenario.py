#!/usr/bin/env python3
"""An inspector's day with the real program, end to end, in a real X session.

Runs the tessaly executable as a separate process on an empty home folder
and drives it with xdotool only (keys first, the mouse where a person would
click a toolbar button or drag), against the simulated Aspen mk4 program on a
pseudo-terminal mapped as COM7. It checks what a person or an outside reader
can see: files on disk read with Python's XML parser, pdftotext on the PDF,
the program's screen report, screenshots. Then it kills the program in the
middle of a download and of a live link and checks that every file on disk
still loads whole.

    scenario.py --tessaly EXE --sim EXE --share DIR --variant NAME [--lang CODE] [--kills]

Run it under tests/common/run-under-xvfb.sh (TESSALY_XVFB_SCREEN sets the
screen); TESSALY_SCREENSHOTS names a folder for the screenshots."""
import argparse
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver as d  # noqa: E402

START_TIMEOUT = 120
STEP_TIMEOUT = 90


class Scenario:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="tessaly-e2e-")
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        self.shots = os.environ.get("TESSALY_SCREENSHOTS", "")
        if self.shots:
            self.shots = os.path.join(self.shots, args.variant)
            os.makedirs(self.shots, exist_ok=True)
        self.env = dict(os.environ)
        for k in list(self.env):
            if k.startswith("XDG_") or k.startswith("TESSALY_") or k in ("LANG", "LANGUAGE", "LC_ALL"):
                del self.env[k]
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "run"),
            "XDG_DATA_DIRS": args.share + ":/usr/share",
            "LANG": "en_GB.UTF-8",  # metric units, whatever the machine has
            "QT_QPA_PLATFORM": "xcb",
            "TESSALY_SCREEN_PROBE": os.path.join(self.tmp, "screen.json"),
            "TESSALY_LOG_FILE": os.path.join(self.tmp, "tessaly.log"),
        })
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.root = os.path.join(self.home, "Documents", "My Coating Data")
        self.program = None
        self.sim = None
        self.delays = {}

    # ---- the simulated gauge ----------------------------------------------

    def start_sim(self, *batches, slow=0):
        self.stop_sim()
        args = [self.args.sim]
        for b in batches:
            args += ["--batch", b]
        if slow:
            args += ["--slow", str(slow)]
        self.sim = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.sim_lines = []
        self.sim_buffer = b""
        pty = (self.sim_line(30) or "").strip()
        assert pty.startswith("/dev/"), "the simulator gave no terminal: %r" % pty
        table = os.path.join(self.env["XDG_CONFIG_HOME"], "Tessaly", "comports.txt")
        os.makedirs(os.path.dirname(table), exist_ok=True)
        with open(table + ".part", "w") as f:
            f.write("COM7=%s\n" % pty)
        os.replace(table + ".part", table)

    def sim_say(self, line):
        self.sim.stdin.write(line + "\n")
        self.sim.stdin.flush()

    def sim_line(self, timeout):
        """The simulator's next line, read from its pipe unbuffered; None at a time-out."""
        import select
        end = time.monotonic() + timeout
        while b"\n" not in self.sim_buffer:
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.sim.stdout], [], [], left)
            if ready:
                chunk = os.read(self.sim.stdout.fileno(), 4096)
                if not chunk:
                    return None
                self.sim_buffer += chunk
        line, self.sim_buffer = self.sim_buffer.split(b"\n", 1)
        self.sim_lines.append(line.decode())
        return line.decode()

    def sim_wait_line(self, text, timeout=STEP_TIMEOUT):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.sim_line(end - time.monotonic())
            if line == text:
                return
        raise d.Timeout("the simulator never said %r (it said %s)" % (text, self.sim_lines[-5:]))

    def sim_wait_acks(self, count, timeout=STEP_TIMEOUT):
        """Waits until the program has acknowledged count live readings."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.sim_line(end - time.monotonic())
            if line and line.startswith("reading acknowledged ") and int(line.split()[-1]) >= count:
                return
        raise d.Timeout("%d readings were never acknowledged (the simulator said %s)" % (count, self.sim_lines[-5:]))

    def stop_sim(self):
        if self.sim:
            self.sim.stdin.close()
            try:
                self.sim.wait(30)
            except subprocess.TimeoutExpired:
                self.sim.kill()
                self.sim.wait(30)
            self.sim = None

    # ---- the program --------------------------------------------------------

    def start(self):
        args = ["-" + self.args.lang] if self.args.lang else []
        self.program = d.Program(self.args.tessaly, args, self.env, self.env["TESSALY_SCREEN_PROBE"],
                                 self.env["TESSALY_LOG_FILE"])
        r = self.program.until("the main window", lambda r: d.window(r, "TFormMain"), START_TIMEOUT)
        # There is no window manager: the window is moved and sized to the
        # whole screen as a person maximises it, found by the X server's name.
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.program.proc.pid),
                                "--name", "^Tessaly$"], capture_output=True, text=True, timeout=60, check=True)
        window = found.stdout.split()[0]
        width, height = self.args.screen
        d.xdo("windowmove", "--sync", window, 0, 0)
        d.xdo("windowsize", "--sync", window, width, height)
        return self.program.until("the main window on the whole screen",
                                  lambda r: d.window(r, "TFormMain")["rect"][2:] == [width, height], START_TIMEOUT)

    def report(self):
        return self.program.report()

    def until(self, what, cond, timeout=STEP_TIMEOUT):
        return self.program.until(what, cond, timeout)

    def number(self, text):
        """A number as the program shows it: the locale (en_GB in every
        variant) sets the separators, not the language of the texts."""
        return text

    def main(self, r):
        return d.window(r, "TFormMain")

    def main_widget(self, r, name):
        return d.widget(self.main(r), name=name)

    def tree_rows(self, r):
        return [row["text"] for row in d.rows(self.main_widget(r, "TreeViewMain"))]

    def tree_row(self, r, predicate):
        for row in d.rows(self.main_widget(r, "TreeViewMain")):
            if predicate(row["text"]):
                return row
        return None

    def click_tool(self, name):
        """Clicks a toolbar button of the main window once it is enabled."""
        r = self.until(name + " enabled", lambda r: (lambda w: w and w["enabled"])(
            self.main_widget(r, "ToolButton_" + name)))
        d.click(self.main_widget(r, "ToolButton_" + name)["rect"])

    def shot(self, name):
        if self.shots:
            d.screenshot(os.path.join(self.shots, name + ".png"))

    def note_delay(self, phase, reports_since):
        delays = self.program.delays[reports_since:]
        if delays:
            self.delays[phase] = max(self.delays.get(phase, 0), max(delays))

    def close(self):
        """File > Exit from the menu bar; the process must end by itself."""
        r = self.report()
        bar = d.widget(self.main(r), cls="QMenuBar")
        d.click(bar["items"][0]["rect"])
        menu = d.window(self.until("the File menu", lambda r: d.window(r, "QMenu")), "QMenu")
        last = menu["items"][-1]  # Exit closes the menu
        d.click(last["rect"])
        code = self.program.wait_exit(60)
        assert code == 0, "the program ended with %s" % code
        self.program = None

    def kill(self):
        self.program.kill()
        self.program = None

    # ---- files on disk ------------------------------------------------------

    def settings_file(self):
        return os.path.join(self.root, "Settings", "settings.xml")

    def gauges_file(self):
        return os.path.join(self.root, "Settings", "gauges.xml")

    def registry(self):
        c = configparser.ConfigParser(strict=False, interpolation=None)
        c.read(os.path.join(self.env["XDG_CONFIG_HOME"], "Vostrel", registry_file_name()))
        return c

    def advert_count(self):
        for section in self.registry().sections():
            for k, v in self.registry()[section].items():
                if k.lower().endswith("advertcount"):
                    return int(v)
        return None

    def settings(self):
        """settings.xml as name -> text. Some setting names start with a
        digit ("8020PercentOfLow"), which XML does not allow in an element
        name, so the file is read by its lines: one element a line between
        <Settings> and </Settings>, the whole file or it fails."""
        return read_settings(self.settings_file())

    def batch(self, path):
        """A batch file read with Python's XML parser: (readings, values)."""
        root = ET.parse(path).getroot()
        if root.tag == "Batches":  # a list of batches: each must be whole
            batches = root.findall("Batch")
            assert batches, path
            for b in batches[1:]:
                self.check_batch(path, b)
            root = batches[0]
        assert root.tag == "Batch", path
        return self.check_batch(path, root)

    def check_batch(self, path, root):
        values = [v.strip().strip('"') for v in (root.findtext("DataValue") or "").split(",") if v.strip()]
        rows = int(root.findtext("Rows"))
        assert rows == len(values), "%s: %d rows, %d values" % (path, rows, len(values))
        return int(root.findtext("Readings")), [float(v) for v in values]

    def all_stored_files_load_whole(self):
        """Every batch, gauge and settings file under the storage root parses."""
        checked = 0
        for path in glob.glob(os.path.join(self.root, "**", "*"), recursive=True):
            if path.endswith((".tsb", ".tsd")):
                self.batch(path)
                checked += 1
            elif path.endswith("settings.xml"):
                read_settings(path)
                checked += 1
            elif path.endswith(".xml"):
                ET.parse(path)
                checked += 1
            elif "." in os.path.basename(path) and os.path.basename(path).startswith("."):
                pass
        leftovers = [p for p in glob.glob(os.path.join(self.root, "**", "*"), recursive=True)
                     if os.path.basename(p).endswith((".tsb.tmp", ".part"))]
        return checked, leftovers


def read_settings(path):
    import re
    text = open(path, encoding="utf-8").read().replace("\r\n", "\n")
    lines = text.strip("\n").split("\n")
    assert lines[0].startswith("<?xml") and lines[1] == "<Settings>" and lines[-1] == "</Settings>", \
        "%s is not whole" % path
    out = {}
    for line in lines[2:-1]:
        m = re.fullmatch(r"  <([A-Za-z0-9_]+)>(.*)</\1>|  <([A-Za-z0-9_]+)/>", line)
        assert m, "%s: unreadable line %r" % (path, line)
        out[m.group(1) or m.group(3)] = m.group(2) or ""
    return out


def registry_file_name():
    return "registry.ini"


# ---- the steps ---------------------------------------------------------------

def step1_first_start(s):
    r = s.start()
    r = s.until("the add-gauge wizard", lambda r: d.window(r, "TFormAddGaugeWizard"), START_TIMEOUT)
    s.shot("1-first-start-wizard")
    # The wizard opened over "My Gauges": that node is the tree's current one.
    current = [row for row in d.rows(s.main_widget(r, "TreeViewMain")) if row["current"]]
    assert len(current) == 1 and current[0]["text"] == s.texts["gauges"], current
    # The storage root with its templates and every default in settings.xml.
    for folder in ("Data", "Settings", "All Reports"):
        assert os.path.isdir(os.path.join(s.root, folder)), folder
    assert glob.glob(os.path.join(s.root, "All Reports", "*", "Bar", "*")), "no standard reports copied"
    settings = s.settings()
    for name in defaults_in_source():
        assert name in settings and settings[name] != "", "default %s missing from settings.xml" % name
    assert settings["SelectedGauges"] == "True"
    small = s.args.screen_width <= 1024
    assert settings.get("SmallButtons", "") == ("True" if small else ""), settings.get("SmallButtons")
    assert s.advert_count() == 1
    assert s.texts["data"] in s.tree_rows(r)
    return r


def step2_wizard(s):
    # Welcome, connection type (RS-232 is the choice without Bluetooth), gauge
    # type typed into its list, COM7 picked with the arrow keys, Finish.
    wizard = lambda r: d.window(r, "TFormAddGaugeWizard")
    d.key(s.texts["next"])
    r = s.until("the connection page", lambda r: d.widget(wizard(r), name="RadioSerial"))
    serial = d.widget(wizard(r), name="RadioSerial")
    if not serial["checked"]:
        d.click(serial["rect"])
        s.until("RS-232 chosen", lambda r: d.widget(wizard(r), name="RadioSerial")["checked"])
    d.key(s.texts["next"])
    s.until("the gauge types", lambda r: (lambda w: w and w.get("focus"))(
        d.widget(wizard(r), name="ListViewGaugeTypes")))
    types = lambda r: d.rows(d.widget(wizard(r), name="ListViewGaugeTypes"))
    picked = lambda r: [x for x in types(r) if x["selected"] and x["text"] == "Vostrel Aspen/4"]
    # Typed into the list, its keyboard search goes to the type. A program
    # slowed down between two keys starts a new search, so the row, by then
    # in view, is clicked when the typing missed it.
    d.type_text("Vostrel Aspen/4")
    r = s.report()
    if not picked(r):
        r = s.until("Aspen/4 in view", lambda r: d.row(d.widget(wizard(r), name="ListViewGaugeTypes"),
                                                        "Vostrel Aspen/4"))
        d.click(d.row(d.widget(wizard(r), name="ListViewGaugeTypes"), "Vostrel Aspen/4")["rect"])
    s.until("Aspen/4 picked", picked)
    d.key(s.texts["next"])
    r = s.until("the COM port page", lambda r: (lambda w: w and w.get("focus"))(
        d.widget(wizard(r), name="ComboBoxComPort")))
    for _ in range(64):
        if d.widget(wizard(r), name="ComboBoxComPort").get("text", "").endswith("COM7"):
            break
        before = d.widget(wizard(r), name="ComboBoxComPort").get("text")
        d.key("Down")
        r = s.until("the next port", lambda r: d.widget(wizard(r), name="ComboBoxComPort").get("text") != before)
    assert d.widget(wizard(r), name="ComboBoxComPort")["text"].endswith("COM7")
    s.shot("2-wizard-com-port")
    d.key(s.texts["next"])
    s.until("the last page", lambda r: d.widget(wizard(r), name="qt_wizard_finish"))
    d.key("Return")
    r = s.until("the gauge node", lambda r: not wizard(r) and s.tree_row(r, lambda t: t.endswith("Aspen/4 COM7")))
    gauges = ET.parse(s.gauges_file()).getroot().findall("Gauge")
    assert len(gauges) == 1
    g = gauges[0]
    assert (g.findtext("GaugeType"), int(g.findtext("Address"), 16), g.findtext("GaugeTypeID")) == \
        ("1", 7, "VOSTREL_ASPEN_MK4"), ET.tostring(g)
    return r


def step3_connect_and_download(s):
    since = len(s.program.delays)
    s.click_tool("ActionConnect")
    r = s.until("the batch list", lambda r: len(d.rows(s.main_widget(r, "ListViewGauge"))) == 2)
    rows = [(x["cells"][0], x["cells"][1]) for x in d.rows(s.main_widget(r, "ListViewGauge"))]
    assert rows == [("B1", "5"), ("B2", "3")], rows
    assert s.main_widget(r, "LabelStatusValue")["text"] == s.texts["connected"]
    s.shot("3-batch-list")
    s.click_tool("ActionDownload")
    picker = lambda r: d.window(r, "TFormDownloadBatches")
    r = s.until("the folder picker", picker)
    d.click(d.widget(picker(r), name="ButtonNewFolder")["rect"])
    s.until("the new folder's name editor", lambda r: (lambda f: f and f["class"].endswith("LineEdit"))(r.get("focus")))
    d.key("ctrl+a")
    d.type_text("Survey")
    d.key("Return")
    s.until("Survey picked", lambda r: [x for x in d.rows(d.widget(picker(r), name="TreeViewDownload"))
                                        if x["text"] == "Survey" and x["selected"]])
    d.key("Return")  # OK is the default button
    survey = os.path.join(s.root, "Data", "Survey")
    d.wait_for("both files", lambda: sorted(os.listdir(survey)) == ["B1.tsb", "B2.tsb"] if os.path.isdir(survey)
               else False, STEP_TIMEOUT)
    assert s.batch(os.path.join(survey, "B1.tsb")) == (5, [0.1, 0.101, 0.102, 0.103, 0.104])
    assert s.batch(os.path.join(survey, "B2.tsb")) == (3, [0.2, 0.201, 0.202])
    # The folder in the tree; selected, the file pane lists both files.
    r = s.until("Survey in the tree", lambda r: s.tree_row(r, lambda t: t == "Survey"))
    d.click(s.tree_row(r, lambda t: t == "Survey")["rect"])
    r = s.until("the file pane", lambda r: sorted(x["text"] for x in d.rows(s.main_widget(r, "ListViewLocal")))
                == ["B1", "B2"])
    s.note_delay("download", since)
    s.shot("3-file-pane")
    return r


def texts_of(win):
    return [w.get("text", "") for w in win["widgets"]] if win else []


def click_tab(s, strip_name, index):
    r = s.until("the tab strip " + strip_name, lambda r: len(s.main_widget(r, strip_name).get("tabs", [])) > index
                if s.main_widget(r, strip_name) else False)
    d.click(s.main_widget(r, strip_name)["tabs"][index]["rect"])
    return s.until("tab %d of %s" % (index, strip_name),
                   lambda r: s.main_widget(r, strip_name)["tabs"][index]["current"])


def step4_open_batch(s):
    r = s.report()
    d.click(d.row(s.main_widget(r, "ListViewLocal"), "B1")["rect"])
    header = lambda r, name: (s.main_widget(r, name) or {}).get("text")
    r = s.until("B1's header", lambda r: header(r, "EditBatchID") == "B1" and header(r, "EditReadings") == "5")
    assert header(r, "EditGaugeType") == "Vostrel Aspen/4" and header(r, "EditProbeSerial") == "PRB1234"
    assert header(r, "EditHighLimit") == s.number("250.0"), header(r, "EditHighLimit")
    s.shot("4-header")
    # The analysis: the statistics of 100, 101, 102, 103, 104 µm.
    r = click_tab(s, "VostTabPreview", 2)
    stats = lambda r: d.widget(s.main(r), cls="QToolButton", text=s.texts["statistics"])
    r = s.until("the statistics switch", stats)
    if not stats(r).get("checked"):
        d.click(stats(r)["rect"])
    want = [s.number(v) for v in ("102.0", "100.0", "104.0")]
    r = s.until("the statistics", lambda r: all(any(t.startswith(v) for t in texts_of(s.main(r))) for v in want))
    s.shot("4-analysis")
    return r


def step5_report_to_pdf(s):
    since = len(s.program.delays)
    r = click_tab(s, "VostTabPreview", 3)
    # The first standard report.
    standard = lambda r: d.widget(s.main(r), cls="QToolButton", text=s.texts["report"])
    r = s.until("the standard reports", standard)
    d.click(standard(r)["rect"])
    pdf = lambda r: [w for w in s.main(r)["widgets"] if w["class"] == "QToolButton" and w.get("text") == "PDF"]
    r = s.until("PDF enabled", lambda r: pdf(r) and pdf(r)[0]["enabled"])
    s.shot("5-report-preview")
    d.click(pdf(r)[0]["rect"])
    dialog = lambda r: d.window(r, "QFileDialog")
    r = s.until("the save dialog", dialog)
    target = os.path.join(s.tmp, "B1 report.pdf")
    d.key("ctrl+a")
    d.type_text(target)
    d.key("Return")
    d.wait_for("the PDF", lambda: os.path.exists(target) and os.path.getsize(target) > 0, STEP_TIMEOUT)
    r = s.until("the save dialog gone", lambda r: not dialog(r))
    d.wait_for("the PDF whole", lambda: subprocess.run(["pdfinfo", target], capture_output=True).returncode == 0,
               STEP_TIMEOUT)
    text = subprocess.run(["pdftotext", "-layout", target, "-"], capture_output=True, text=True, check=True).stdout
    assert "B1" in text, text[:2000]
    assert s.number("102.0") in text or s.number("102") in text, text[:2000]
    s.note_delay("PDF export", since)
    return r


def gauge_link(s):
    g = ET.parse(s.gauges_file()).getroot().find("Gauge")
    return g.findtext("BatchFileName") or ""


def drag(s, start, end):
    """A drag as a hand makes it: press, moves past the start distance, over
    the target, release. Each move is followed by a screen report, which the
    program answers only after it has taken the moves before it."""
    (x0, y0), (x1, y1) = d.centre(start), d.centre(end)
    d.xdo("mousemove", "--sync", x0, y0)
    d.xdo("mousedown", 1)
    for i in range(1, 4):  # past Qt's start distance, inside the list
        d.xdo("mousemove", "--sync", x0 + 4 * i, y0 + 3 * i)
        s.report()
    for i in range(1, 9):
        d.xdo("mousemove", "--sync", x0 + (x1 - x0) * i // 8, y0 + (y1 - y0) * i // 8)
        s.report()
    d.xdo("mousemove", "--sync", x1 + 1, y1)
    s.report()
    d.xdo("mouseup", 1)


def step6_live_link(s):
    since = len(s.program.delays)
    r = s.report()
    b1 = d.row(s.main_widget(r, "ListViewLocal"), "B1")
    gauge = s.tree_row(r, lambda t: t.endswith("Aspen/4 COM7"))
    drag(s, b1["rect"], gauge["rect"])
    d.wait_for("the link in gauges.xml", lambda: gauge_link(s).endswith("B1.tsb"), STEP_TIMEOUT)
    assert gauge_link(s).replace("\\", "/") == "Survey/B1.tsb", gauge_link(s)
    r = s.until("the link in the file pane", lambda r: (lambda b: b and b["cells"][3] != "")(
        d.row(s.main_widget(r, "ListViewLocal"), "B1")))
    s.shot("6-linked")
    # The gauge sends a reading; the file grows by it.
    b1_file = os.path.join(s.root, "Data", "Survey", "B1.tsb")
    s.sim_say("150")
    s.sim_wait_acks(1)
    d.wait_for("the reading in B1", lambda: s.batch(b1_file)[1][-1:] == [0.15], STEP_TIMEOUT)
    assert s.batch(b1_file) == (6, [0.1, 0.101, 0.102, 0.103, 0.104, 0.15])
    r = s.until("the reading on screen", lambda r: any("150" in t for t in texts_of(s.main(r))) or
                any("150" in c for w in s.main(r)["widgets"] for x in w.get("rows", []) for c in x["cells"]))
    r = s.until("the file pane following the file", lambda r: (lambda b: b and b["cells"][1] == "6")(
        d.row(s.main_widget(r, "ListViewLocal"), "B1")))
    s.shot("6-live-reading")
    s.note_delay("live link", since)
    return r


def step7_close_and_restart(s):
    r = s.report()
    tree = s.tree_rows(r)
    gauges = open(s.gauges_file(), "rb").read()
    s.close()
    r = s.start()
    d.wait_for("the start counter", lambda: s.advert_count() == 2, START_TIMEOUT)
    # The counter is written just before the wizard would open, in the same
    # step: a report taken now shows whether it did.
    r = s.report()
    assert not d.window(r, "TFormAddGaugeWizard"), "the wizard opened again"
    r = s.until("the tree", lambda r: s.tree_row(r, lambda t: t == "Survey"))
    assert sorted(s.tree_rows(r)) == sorted(tree), (s.tree_rows(r), tree)
    assert open(s.gauges_file(), "rb").read() == gauges, "gauges.xml changed"
    s.shot("7-restarted")
    s.close()
    return r


def connect_gauge(s):
    r = s.report()
    d.click(s.tree_row(r, lambda t: t.endswith("Aspen/4 COM7"))["rect"])
    s.click_tool("ActionConnect")
    return s.until("the batch list", lambda r: len(d.rows(s.main_widget(r, "ListViewGauge"))) >= 2)


def download_only(s, batch, folder):
    """Downloads one batch of the list into a new folder of Data."""
    r = s.report()
    d.click(d.row(s.main_widget(r, "ListViewGauge"), batch)["rect"])
    s.until(batch + " alone selected", lambda r: [x["text"] for x in d.rows(s.main_widget(r, "ListViewGauge"))
                                                  if x["selected"]] == [batch])
    s.click_tool("ActionDownload")
    picker = lambda r: d.window(r, "TFormDownloadBatches")
    r = s.until("the folder picker", picker)
    d.click(d.widget(picker(r), name="ButtonNewFolder")["rect"])
    s.until("the new folder's name editor", lambda r: (lambda f: f and f["class"].endswith("LineEdit"))(r.get("focus")))
    d.key("ctrl+a")
    d.type_text(folder)
    d.key("Return")
    s.until(folder + " picked", lambda r: [x for x in d.rows(d.widget(picker(r), name="TreeViewDownload"))
                                           if x["text"] == folder and x["selected"]])
    d.key("Return")


def stored_state(s):
    return {"gauges": open(s.gauges_file(), "rb").read(), "settings": s.settings()}


def restart_finds_everything_whole(s, before, what):
    """After a kill: every file loads whole, the gauge list and settings are
    as they were, and the program starts without the wizard."""
    checked, leftovers = s.all_stored_files_load_whole()
    print("after the kill %s: %d stored files load whole" % (what, checked), flush=True)
    assert open(s.gauges_file(), "rb").read() == before["gauges"], "gauges.xml changed"
    assert s.settings() == before["settings"], "settings.xml changed"
    count = s.advert_count()
    r = s.start()
    d.wait_for("the start counter", lambda: s.advert_count() == count + 1, START_TIMEOUT)
    r = s.report()
    assert not d.window(r, "TFormAddGaugeWizard"), "the wizard opened again"
    return r


def kill_in_a_download(s):
    s.start_sim("B1=5", "B2=3", "Big=4000", slow=15)
    s.start()
    before = stored_state(s)
    connect_gauge(s)
    download_only(s, "Big", "Killed")
    # Killed while the readings come in: the please-wait window is up.
    s.until("the download under way", lambda r: d.window(r, "TFormPleaseWait"))
    s.shot("k1-download-under-way")
    s.kill()
    before["settings"] = s.settings()  # the download may have saved its folder choice
    s.start_sim("B1=5", "B2=3")  # the next start reads the COM port table
    restart_finds_everything_whole(s, before, "in a download")
    big = os.path.join(s.root, "Data", "Killed", "Big.tsb")
    if os.path.exists(big):
        readings, values = s.batch(big)
        assert readings == 4000, "a cut batch loaded as if whole"


def kill_in_a_live_link(s):
    # The program from kill_in_a_download runs, B1 still linked.
    before = stored_state(s)
    b1_file = os.path.join(s.root, "Data", "Survey", "B1.tsb")
    kept = s.batch(b1_file)[1]
    connect_gauge(s)
    # B1 dropped on the gauge's node again starts its live readings.
    r = s.report()
    d.click(s.tree_row(r, lambda t: t == "Survey")["rect"])
    r = s.until("the file pane", lambda r: d.row(s.main_widget(r, "ListViewLocal"), "B1"))
    drag(s, d.row(s.main_widget(r, "ListViewLocal"), "B1")["rect"],
         s.tree_row(r, lambda t: t.endswith("Aspen/4 COM7"))["rect"])
    s.sim_wait_line("host left remote")
    before["settings"] = s.settings()
    # What arrives while the program leaves remote mode is purged; the first
    # reading goes again until it is taken.
    for attempt in range(30):
        s.sim_say(str(299))
        try:
            s.sim_wait_acks(1, timeout=3)
            break
        except d.Timeout:
            continue
    for i in range(200):
        s.sim_say(str(300 + i))
    s.sim_wait_acks(20)
    s.kill()
    readings, values = s.batch(b1_file)
    assert values[:len(kept)] == kept and len(values) >= len(kept), values
    restart_finds_everything_whole(s, before, "in a live link")
    s.close()


def defaults_in_source():
    """The names the program gives a default to, read from its defaults table."""
    import re
    here = os.path.dirname(os.path.abspath(__file__))
    src = open(os.path.join(here, "..", "..", "app", "shell", "UnitSettingsDefaults.cpp"), encoding="utf-8").read()
    return sorted(set(re.findall(r'Default(?:Int|Bool|Float|String)\(s, "([^"]+)"', src)))


TEXTS = {
    "": {"gauges": "My Gauges", "data": "Data", "connected": "Connected", "report": "Histogram and Run Chart",
         "next": "alt+n", "statistics": "Statistics"},
    "DE": {"gauges": "Meine Messgeräte", "data": "Daten", "connected": "Verbunden",
           "report": "Histogramm und Verlaufskurve", "next": "alt+w",
           "statistics": "Statistik"},
}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tessaly", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--share", required=True)
    p.add_argument("--variant", required=True)
    p.add_argument("--lang", default="")
    p.add_argument("--kills", action="store_true")
    p.add_argument("--upto", type=int, default=99)
    args = p.parse_args()
    geometry = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True)
    args.screen = [int(v) for v in geometry.stdout.split()[:2]]
    args.screen_width = args.screen[0]
    s = Scenario(args)
    s.texts = TEXTS[args.lang]
    ok = False
    try:
        s.start_sim("B1=5", "B2=3")
        steps = [step1_first_start, step2_wizard, step3_connect_and_download, step4_open_batch, step5_report_to_pdf,
                 step6_live_link, step7_close_and_restart]
        if args.kills:
            steps += [kill_in_a_download, kill_in_a_live_link]
        for i, step in enumerate(steps, 1):
            if i > args.upto:
                break
            print("step %d: %s" % (i, step.__name__), flush=True)
            step(s)
        ok = True
    finally:
        if not ok:
            s.shot("failed")
            if s.program:
                try:
                    print("windows at the failure:", d.summary(s.program.report(10)))
                except Exception as e:  # the report is a help, not the point
                    print("no report:", e)
            log = s.env["TESSALY_LOG_FILE"]
            if os.path.exists(log):
                print("---- program log\n" + open(log, errors="replace").read()[-4000:])
        if s.program:
            s.program.kill()
        s.stop_sim()
        for phase, ms in sorted(s.delays.items()):
            print("event loop, longest delay during %s: %d ms" % (phase, ms))
        if ok:
            shutil.rmtree(s.tmp, ignore_errors=True)
        else:
            print("left for a look:", s.tmp)
    print("scenario %s: passed" % args.variant)


if __name__ == "__main__":
    main()
