#!/usr/bin/env python3
"""The HTML report in headless Chromium, driven through chromedriver.

Usage: browser_test.py FIXTURE_PROGRAM OUTPUT_FOLDER

Writes the fixture's page into OUTPUT_FOLDER, opens it from a file:// URL and
checks what a reader relies on; the screenshot stays in OUTPUT_FOLDER.
Exits 77 (skipped) when Chromium or its driver is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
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


def main():
    fixture, folder = sys.argv[1], sys.argv[2]
    chromium = find("chromium", "chromium-browser")
    driver_path = find("chromedriver")
    if not chromium or not driver_path:
        print("SKIPPED: Chromium or chromedriver is not installed "
              "(apt-get install chromium chromium-driver python3-selenium)")
        return SKIP
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait

    os.makedirs(folder, exist_ok=True)
    page = os.path.join(folder, "fixture.html")
    subprocess.run([fixture, page], check=True)
    url = "file://" + os.path.abspath(page)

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
        # What the browser's own start page fetched is not the page's.
        driver.get_log("performance")
        driver.get_log("browser")
        driver.get(url)
        wait = WebDriverWait(driver, 10)
        wait.until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))

        def texts(selector):
            return [e.text for e in driver.find_elements(By.CSS_SELECTOR, selector)]

        def node(name):
            for e in driver.find_elements(By.CSS_SELECTOR, "#diagram g.node"):
                if e.find_element(By.CSS_SELECTOR, "text").text == name:
                    return e
            return None

        nodes = texts("#diagram g.node > text")
        check(sorted(nodes) == ["app", "core", "util"], "the diagram shows every node: %s" % nodes)
        check(driver.title == "Dependencies of /src/proj", "the title names the root: %r" % driver.title)
        figures = driver.find_element(By.ID, "figures").text
        check("Cycles\n1" in figures and "Levels\n2" in figures and "NCCD\n1" in figures,
              "the header shows the figures")

        frames = driver.find_elements(By.CSS_SELECTOR, "#diagram g.cycle")
        check(len(frames) == 1 and frames[0].find_element(By.CSS_SELECTOR, "text").text == "cycle 1",
              "the cycle is framed and labelled")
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
            check("util \u2192 core" in panel and "core::Config" in panel and "util/log.h:7" in panel
                  and "util/log.h \u2192 util/base.h \u2192 core/config.h" in panel,
                  "the cut edge's evidence shows its use lines and include chain:\n" + panel)

        node("app").click()
        classes = {name: node(name).get_attribute("class") for name in ("core", "util")}
        check("dep" in classes["core"].split() and "dep-far" in classes["util"].split(),
              "selecting app highlights what it depends on, directly and transitively: %s" % classes)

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

        # Keyboard: Tab from the search reaches the lists; Enter selects.
        search.send_keys(Keys.TAB)
        focused = driver.switch_to.active_element
        check(focused.tag_name == "button" and focused.text == "core \u2192 util" or
              focused.find_element(By.XPATH, "..").find_element(By.XPATH, "..").get_attribute("id") == "node-list",
              "Tab from the search reaches a list: %r" % focused.text)
        driver.find_element(By.CSS_SELECTOR, "#edge-list button").send_keys(Keys.ENTER)
        check("util::Logger" in driver.find_element(By.ID, "panel").text, "Enter on a listed edge selects it")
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

        errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR", "WARNING")]
        check(errors == [], "no console error: %s" % errors)
        # Every request made in the page's frame once it was requested itself.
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
        check(frame is not None and requests == [], "no request but the page itself: %s" % requests)
    finally:
        driver.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
