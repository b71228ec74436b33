#!/usr/bin/python3
"""Times headless Chromium loading an HTML dependency report from disk.

Usage: html_load.py PAGE.html [RUNS]
Prints: load_ms=T matrix_ms=M view=V (medians over RUNS loads, default 3): the
time from asking for the page until it marks itself drawn (body data-ready),
the time the matrix takes to draw again after a scroll to its middle, and
the view the page opened on (diagram, or matrix when the diagram would be
too large to draw).
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def main():
    page, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 3
    loads, redraws, view = [], [], None
    with tempfile.TemporaryDirectory() as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1400,900", "--user-data-dir=" + profile):
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        try:
            driver.set_page_load_timeout(120)
            driver.set_script_timeout(60)
            for _ in range(runs):
                driver.get("about:blank")
                begin = time.monotonic()
                driver.get("file://" + page)
                WebDriverWait(driver, 120, poll_frequency=0.02).until(
                    lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
                loads.append((time.monotonic() - begin) * 1000)
                view = driver.execute_script(
                    "return document.querySelector('#diagram svg') ? 'diagram' : 'matrix'")
                redraws.append(driver.execute_async_script(
                    "const done = arguments[arguments.length - 1];"
                    "document.getElementById('tab-matrix').click();"
                    "const s = document.getElementById('matrix-scroll');"
                    "requestAnimationFrame(() => { const t = performance.now();"
                    " s.scrollTop = s.scrollHeight / 2; s.scrollLeft = s.scrollWidth / 2;"
                    " requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t))); });"))
        finally:
            driver.quit()
    print("load_ms=%.0f matrix_ms=%.0f view=%s" % (statistics.median(loads), statistics.median(redraws), view))


if __name__ == "__main__":
    main()
