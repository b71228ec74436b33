#!/usr/bin/env python3
"""The HTML report of orrisgate-analyze in headless Chromium, through chromedriver.

Usage: browser_test.py ANALYZER OUTPUT_FOLDER

Writes small C++ trees into a temporary folder, has ANALYZER write their pages
(--deps --format html) into OUTPUT_FOLDER, opens them from file:// URLs and
checks what a reader relies on; the screenshots stay in OUTPUT_FOLDER.
Exits 77 (skipped) when Chromium or its driver is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zlib
import struct

SKIP = 77


def find(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def png_is_blank(data):
    """True when every pixel of an 8-bit RGB(A) PNG has the same colour."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    assert depth == 8 and colour in (2, 6), "unexpected PNG format"
    raw = zlib.decompress(idat)
    channels = 3 if colour == 2 else 4
    stride = width * channels
    # The filter bytes aside, count the distinct values of the rows once unfiltered.
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        for x in range(0, stride, channels * 7):
            colours.add(bytes(line[x:x + 3]))
        if len(colours) > 8:
            return False
    return True


# Three folders: app uses core; core and util use each other (util -> core,
# one use line against two, is the cut, seen through util/base.h). The line
# numbers below are those the checks expect.
TREE = {
    "core/config.h": """#ifndef CORE_CONFIG_H
#define CORE_CONFIG_H

namespace core {
struct Config {
    int level;
};
} // namespace core

#endif
""",
    "core/engine.h": """#ifndef CORE_ENGINE_H
#define CORE_ENGINE_H

#include "util/log.h"

class Engine {
public:
    int run();

private:
    util::Logger log;
    util::Logger* backup;
};

#endif
""",
    "core/engine.cpp": """#include "core/engine.h"

int Engine::run()
{
    return 0;
}
""",
    "app/main.cpp": """#include "core/engine.h"

int main()
{
    Engine engine;
    return engine.run();
}

Engine* spare;
""",
    "util/log.h": """#ifndef UTIL_LOG_H
#define UTIL_LOG_H

#include "util/base.h"

namespace util {
class Logger {
public:
    const core::Config* config;   // line 9: the cut's one use
};
} // namespace util

#endif
""",
    "util/base.h": """#ifndef UTIL_BASE_H
#define UTIL_BASE_H

#include "core/config.h"

#endif
""",
}

# Pages that must load cleanly however little they show.
SMALL_TREES = [
    ("no-dependencies", {"a/one.h": "struct One { int x; };\n", "b/two.h": "struct Two { int y; };\n"}, "folder", 2),
    ("single-file", {"only.h": "struct Only { int x; };\n"}, "file", 1),
]

# A request the page would make if it fetched anything: the request check
# must catch it.
INJECTED = '<img src="http://127.0.0.1:9/x.png" alt="">'


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def write_page(analyzer, root, grouping, page):
    """The analysis's page of the tree at `root`; fails the test when the run fails."""
    with open(page, "wb") as out:
        run = subprocess.run([analyzer, "--deps", "--by", grouping, "--format", "html", "-I", root,
                              root, "*.h", "*.cpp"], stdout=out, stderr=subprocess.PIPE, timeout=60)
    if run.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (analyzer, run.returncode, run.stderr.decode(errors="replace")))


def page_log(driver, url):
    """The console errors and the requests (besides the page itself) since the
    logs were last read, made in the frame that loaded `url`."""
    errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR", "WARNING")]
    requests, frame = [], None
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] != "Network.requestWillBeSent":
            continue
        params = message["params"]
        if params["request"]["url"] == url:
            frame = params.get("frameId")
        elif frame is not None and params.get("frameId") == frame:
            requests.append(params["request"]["url"])
    return errors, requests, frame is not None


def open_page(driver, url):
    """Loads `url` with fresh logs and waits until the page says it is drawn."""
    from selenium.webdriver.support.ui import WebDriverWait
    driver.get("about:blank")
    driver.get_log("performance")
    driver.get_log("browser")
    driver.get(url)
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))


# The boxes, in CSS pixels, of the elements a selector finds that stick out
# of the viewport's width (or that the browser does not render at all).
OUTSIDE_WIDTH = """
const width = document.documentElement.clientWidth, out = [];
for (const e of document.querySelectorAll(arguments[0])) {
  const r = e.getBoundingClientRect();
  if (r.width === 0 || r.left < 0 || r.right > width + 0.5) out.push([e.textContent.slice(0, 40), r.left, r.right, width]);
}
return out;
"""


def main():
    analyzer, folder = sys.argv[1], sys.argv[2]
    chromium = find("chromium", "chromium-browser")
    driver_path = find("chromedriver")
    if not chromium or not driver_path:
        print("SKIPPED: Chromium or chromedriver is not installed "
              "(apt-get install chromium chromium-driver python3-selenium)")
        return SKIP
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait

    os.makedirs(folder, exist_ok=True)
    trees = tempfile.mkdtemp(prefix="html-report-trees.")
    root = os.path.join(trees, "proj")
    write_tree(root, TREE)
    page = os.path.join(folder, "fixture.html")
    write_page(analyzer, root, "folder", page)
    url = "file://" + os.path.abspath(page)
    small_pages = []
    for name, files, grouping, _ in SMALL_TREES:
        small_root = os.path.join(trees, name)
        os.makedirs(small_root)
        write_tree(small_root, files)
        small_pages.append(os.path.join(folder, name + ".html"))
        write_page(analyzer, small_root, grouping, small_pages[-1])
    injected = os.path.join(folder, "injected.html")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    with open(injected, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", INJECTED + "</body>"))

    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900", "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    failures = []

    def check(condition, what):
        print(("ok: " if condition else "FAILED: ") + what)
        if not condition:
            failures.append(what)

    try:
        driver.set_page_load_timeout(30)
        open_page(driver, url)
        wait = WebDriverWait(driver, 10)

        def texts(selector):
            return [e.text for e in driver.find_elements(By.CSS_SELECTOR, selector)]

        def node(name):
            for e in driver.find_elements(By.CSS_SELECTOR, "#diagram g.node"):
                if e.find_element(By.CSS_SELECTOR, "text").text == name:
                    return e
            return None

        # Keyboard first, from the page as it opens: Tab reaches the search,
        # then the node list; Enter selects the focused node.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        check(driver.switch_to.active_element.get_attribute("id") == "search", "the first Tab reaches the search box")
        ActionChains(driver).send_keys(Keys.TAB).perform()
        focused = driver.switch_to.active_element
        in_list = driver.execute_script("return document.getElementById('node-list').contains(arguments[0])", focused)
        check(in_list and focused.tag_name == "button", "the next Tab reaches the node list: %r" % focused.text)
        name = focused.text
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        heading = driver.find_element(By.CSS_SELECTOR, "#panel h2").text if name else ""
        check(name != "" and heading == name, "Enter selects the focused node: %r shows %r" % (name, heading))

        nodes = texts("#diagram g.node > text")
        check(sorted(nodes) == ["app", "core", "util"], "the diagram shows every node: %s" % nodes)
        check(driver.title == "Dependencies of " + root, "the title names the root: %r" % driver.title)
        figures = driver.find_element(By.ID, "figures").text
        check("Files\n6" in figures and "Cycles\n1" in figures and "Levels\n2" in figures and "NCCD\n" in figures,
              "the header shows the figures: %r" % figures)

        frames = driver.find_elements(By.CSS_SELECTOR, "#diagram g.cycle")
        check(len(frames) == 1 and frames[0].find_element(By.CSS_SELECTOR, "text").text == "cycle 1",
              "the cycle is framed and labelled with text")
        if frames:
            frame = frames[0].find_element(By.CSS_SELECTOR, "rect").rect
            inside = all(frame["x"] <= r["x"] and r["x"] + r["width"] <= frame["x"] + frame["width"]
                         and frame["y"] <= r["y"] and r["y"] + r["height"] <= frame["y"] + frame["height"]
                         for r in (node("core").rect, node("util").rect))
            check(inside, "the frame holds both members of the cycle")
        check(node("app").rect["y"] < node("core").rect["y"], "level 2 is drawn above level 1")

        cuts = driver.find_elements(By.CSS_SELECTOR, "#diagram g.edge.cut")
        check(len(cuts) == 1 and "cut" in cuts[0].text, "one edge is marked and labelled as the cut")
        if cuts:
            style = cuts[0].find_element(By.CSS_SELECTOR, "path.line").value_of_css_property("stroke-dasharray")
            check(style not in ("", "none"), "the cut edge is dashed: %s" % style)
            cuts[0].find_element(By.CSS_SELECTOR, "text.cut-label").click()
            panel = driver.find_element(By.ID, "panel").text
            check("util \u2192 core" in panel and "core::Config" in panel and "util/log.h:9" in panel
                  and "included at util/log.h:4" in panel
                  and "util/log.h \u2192 util/base.h \u2192 core/config.h" in panel,
                  "the cut edge's evidence shows the tree's use line and include chain:\n" + panel)

        node("app").click()
        classes = {name: node(name).get_attribute("class") for name in ("core", "util")}
        check("dep" in classes["core"].split() and "dep-far" in classes["util"].split(),
              "selecting app highlights what it depends on, directly and transitively: %s" % classes)
        heading = driver.find_element(By.CSS_SELECTOR, "#panel h2").text
        check(heading == "app", "clicking a node shows it in the panel: %r" % heading)

        node("core").find_element(By.CSS_SELECTOR, "g.toggle").click()
        nodes = texts("#diagram g.node > text")
        check(sorted(nodes) == ["app", "core/config.h", "core/engine.cpp", "core/engine.h", "util"],
              "clicking the folder opens it into its files: %s" % nodes)
        frames = texts("#diagram g.cycle > text")
        check(frames == [], "with core open, the folder cycle is gone (no file cycle): %s" % frames)
        driver.save_screenshot(os.path.join(folder, "opened.png"))
        driver.find_element(By.ID, "collapse-all").click()

        search = driver.find_element(By.ID, "search")
        search.send_keys("logger")
        wait.until(lambda d: d.find_element(By.ID, "edge-count").text == "(1)")
        edges = texts("#edge-list button")
        check(edges == ["core \u2192 util"], "the search finds a type: %s" % edges)
        # Tab from the search reaches a list; Enter on a listed edge selects it.
        search.send_keys(Keys.TAB)
        focused = driver.switch_to.active_element
        in_lists = driver.execute_script("return document.getElementById('lists').contains(arguments[0])", focused)
        check(in_lists and focused.tag_name == "button", "Tab from the search reaches a list: %r" % focused.text)
        driver.find_element(By.CSS_SELECTOR, "#edge-list button").send_keys(Keys.ENTER)
        panel = driver.find_element(By.ID, "panel").text
        check("util::Logger" in panel and "core/engine.h:11, core/engine.h:12" in panel,
              "Enter on a listed edge selects it, with the tree's use lines:\n" + panel)
        search.send_keys(Keys.CONTROL, "a")
        search.send_keys(Keys.DELETE)
        wait.until(lambda d: d.find_element(By.ID, "node-count").text == "(3)")

        driver.find_element(By.ID, "tab-matrix").click()
        drawn = driver.execute_script(
            "const c = document.getElementById('matrix-canvas');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "let red = 0; for (let i = 0; i < d.length; i += 4) if (d[i] > 150 && d[i + 1] < 120) ++red;"
            "return [c.width, red];")
        check(drawn[0] > 0 and drawn[1] > 0, "the matrix is drawn with its cycle: %s" % drawn)
        driver.find_element(By.ID, "tab-diagram").click()

        shot = os.path.join(folder, "diagram.png")
        driver.save_screenshot(shot)
        with open(shot, "rb") as f:
            check(not png_is_blank(f.read()), "the screenshot is not blank: " + shot)

        errors, requests, seen = page_log(driver, url)
        check(errors == [], "no console error: %s" % errors)
        check(seen and requests == [], "no request but the page itself: %s" % requests)

        # 200% zoom: half the CSS pixels across, each drawn twice as large.
        # The figures and the evidence of the selected cut must stay within
        # the width, where a reader sees them without scrolling sideways.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 700, "height": 450, "deviceScaleFactor": 2, "mobile": False})
        try:
            driver.find_element(By.CSS_SELECTOR, "#diagram g.edge.cut text.cut-label").click()
            outside = driver.execute_script(OUTSIDE_WIDTH, "#title, #figures dt, #figures dd, #search")
            check(outside == [], "at 200%% zoom the header stays within the width: %s" % outside)
            outside = driver.execute_script(OUTSIDE_WIDTH, "#panel h2, #panel .evidence h3, #panel .uses li, #panel .via")
            count = len(driver.find_elements(By.CSS_SELECTOR, "#panel .uses li"))
            check(count > 0 and outside == [], "at 200%% zoom the cut's evidence stays within the width: %s" % outside)
            driver.save_screenshot(os.path.join(folder, "zoomed.png"))
        finally:
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

        # The request check on a copy that fetches an image: it must fail there.
        injected_url = "file://" + os.path.abspath(injected)
        open_page(driver, injected_url)
        _, requests, seen = page_log(driver, injected_url)
        check(seen and requests == ["http://127.0.0.1:9/x.png"],
              "the request check catches a copy of the page that fetches an image: %s" % requests)

        for (name, _, grouping, count), small in zip(SMALL_TREES, small_pages):
            small_url = "file://" + os.path.abspath(small)
            open_page(driver, small_url)
            nodes = texts("#diagram g.node > text")
            errors, requests, seen = page_log(driver, small_url)
            check(len(nodes) == count and errors == [] and seen and requests == [],
                  "the %s page (by %s) loads with its %d node(s), no console error and no request: %s %s %s"
                  % (name, grouping, count, nodes, errors, requests))
    finally:
        driver.quit()
        shutil.rmtree(trees, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
