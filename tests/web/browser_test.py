#!/usr/bin/python3
"""The browser build in headless Chromium, through WebDriver.

The pages of `make web` (QUON_WEB_PAGES) are opened from a server of this
test's own on 127.0.0.1 and, the single file, from disk:
- the scene check (?check): every frame the canvas shows, hashed by the page,
  against the native frame-hash test's recorded hashes, scene by scene;
- the keys through WebDriver (space, p, h, Escape) and the line that asks for
  a click while the browser keeps the audio suspended;
- with autoplay allowed, the blocks that reach the worklet against the native
  stream (QUON_WEB_BLOCKS), block by block, and the rate the audio clock sets.

Run by CTest with Debian's /usr/bin/python3, which sees python3-selenium.
"""
import functools
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PAGES = os.environ.get('QUON_WEB_PAGES', '')
BLOCKS_HELPER = os.environ.get('QUON_WEB_BLOCKS', '')
SOURCE_DIR = os.environ.get('QUON_SOURCE_DIR', os.path.join(os.path.dirname(__file__), '..', '..'))
CLICK_LINE = 'click or press a key for sound'
HELP_RIM = (0x10, 0x80, 0x20)   # the help overlay's rim colour


def recorded_hashes():
    """(name, frames, hash) of every scene, from the native frame-hash test."""
    with open(os.path.join(SOURCE_DIR, 'tests', 'driver', 'frame_hash_test.cpp')) as f:
        text = f.read()
    cases = re.findall(r'\{"([^"]+)", scene_\w+, (\d+), 0x([0-9a-f]{16})ull\}', text)
    return [(name, int(frames), hash) for name, frames, hash in cases]


def wait_for(driver, script, timeout, *args, step=0.2):
    """The first true answer of `script` (given `args`) within `timeout` seconds, or None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = driver.execute_script(script, *args)
        if value:
            return value
        time.sleep(step)
    return None


def png_rgb(data):
    """Width, height and the RGB bytes of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, chunks, idat = 8, {}, b''
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b'IDAT':
            idat += body
        chunks.setdefault(kind, body)
        at += 12 + length
    ihdr = chunks[b'IHDR']
    width, height = int.from_bytes(ihdr[0:4], 'big'), int.from_bytes(ihdr[4:8], 'big')
    depth, colour = ihdr[8], ihdr[9]
    assert depth == 8 and colour in (2, 6) and ihdr[12] == 0, 'PNG kind %d/%d' % (depth, colour)
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    pixels = b''.join(bytes(row) for row in rows)
    rgb = bytes(pixels[i + k] for i in range(0, len(pixels), step) for k in range(3))
    return width, height, rgb


class Server:
    """The pages over HTTP on 127.0.0.1, on a port of the system's choosing."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ('index.html', 'quondemo.js', 'quondemo.wasm', 'quondemo.html'):
            path = os.path.join(PAGES, name)
            if not os.path.isfile(path):
                raise unittest.SkipTest('no %s: run `make web` (QUON_WEB_PAGES=%r)' % (name, PAGES))
        cls.chromium = shutil.which('chromium')
        cls.chromedriver = shutil.which('chromedriver')
        if not cls.chromium or not cls.chromedriver:
            raise AssertionError('chromium and chromedriver must be on the PATH')
        version = subprocess.run([cls.chromium, '--version'], capture_output=True, text=True).stdout
        if not version.startswith('Chromium'):
            raise AssertionError('%s is not Chromium: %r' % (cls.chromium, version))
        cls.server = Server(PAGES)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def browser(self, *flags):
        options = webdriver.ChromeOptions()
        options.binary_location = self.chromium
        profile = tempfile.mkdtemp(prefix='quon-chromium-')
        self.addCleanup(shutil.rmtree, profile, True)
        arguments = ['--headless', '--disable-gpu', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run',
                     '--window-size=800,600', '--user-data-dir=' + profile]
        if os.geteuid() == 0:
            arguments.append('--no-sandbox')   # Chromium's sandbox refuses to run as root
        for argument in arguments + list(flags):
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(self.chromedriver), options=options)
        self.addCleanup(driver.quit)
        return driver

    def press(self, driver, keys):
        ActionChains(driver).send_keys(keys).perform()

    def line(self, driver):
        return driver.execute_script('return document.getElementById("line").textContent')

    def frames(self, driver):
        return driver.execute_script('return Module.quon.frames')

    def check_scenes(self, url):
        driver = self.browser()
        driver.get(url)
        # About 9500 frames unpaced; a slow machine gets ample time.
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.checkDone', 600, step=0.5),
                        'the scene check did not end')
        shown = driver.execute_script('return Module.quon.check')
        expected = recorded_hashes()
        self.assertEqual(len(expected), 9)
        # The page names the scenes as the scene table does; the order is the test's.
        self.assertEqual([(s['frames'], s['hash']) for s in shown], [(frames, hash) for _, frames, hash in expected],
                         [s['name'] for s in shown])
        self.assertEqual(self.line(driver), 'The scene check is over.')

    def test_scenes_from_the_server_show_the_native_frames(self):
        self.check_scenes(self.server.url + 'index.html?check')

    def test_scenes_of_the_single_file_from_disk_show_the_native_frames(self):
        self.check_scenes('file://' + os.path.abspath(os.path.join(PAGES, 'quondemo.html')) + '?check')

    def rim_pixels(self, driver):
        return driver.execute_script('''
            const d = Module.canvas.getContext('2d').getImageData(0, 0, 256, 256).data;
            let n = 0;
            for (let i = 0; i < d.length; i += 4)
                if (d[i] === arguments[0] && d[i + 1] === arguments[1] && d[i + 2] === arguments[2]) n++;
            return n;''', *HELP_RIM)

    def test_keys_and_the_line_that_asks_for_a_click(self):
        driver = self.browser()
        driver.get(self.server.url + 'index.html')
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 10', 30))
        # No gesture yet: the audio waits, the page says so, the demo runs on.
        self.assertEqual(self.line(driver), CLICK_LINE)
        before = self.frames(driver)
        time.sleep(1)
        self.assertGreater(self.frames(driver), before + 20)
        self.assertEqual(self.line(driver), CLICK_LINE)

        # space: the next scene.
        title = wait_for(driver, 'return Module.quon.title()', 30)
        self.assertTrue(title)
        self.press(driver, ' ')
        changed = wait_for(driver, 'const t = Module.quon.title(); return t && t !== arguments[0] ? t : null', 10, title)
        self.assertTrue(changed, 'space left the scene %r running' % title)
        # A key is a gesture: the music plays from here on.
        self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === "running"', 10))
        self.assertTrue(wait_for(driver, 'return document.getElementById("line").textContent === ""', 5))

        # p: nothing is presented while paused, and the page stays alive.
        self.press(driver, 'p')
        time.sleep(0.5)
        paused_at = self.frames(driver)
        time.sleep(1.5)
        self.assertEqual(self.frames(driver), paused_at)
        self.press(driver, 'p')
        self.assertTrue(wait_for(driver, 'return Module.quon.frames > %d' % (paused_at + 10), 5))

        # h: the help overlay on the shown picture, and off again.
        self.assertLess(self.rim_pixels(driver), 100)
        self.press(driver, 'h')
        time.sleep(0.3)
        self.assertGreater(self.rim_pixels(driver), 400)
        self.press(driver, 'h')
        time.sleep(0.3)
        self.assertLess(self.rim_pixels(driver), 100)

        # m, then the cursor keys and Return: the scene below the running one plays next.
        titles = ['STARS LIGHT 8', 'SORT', 'FINITE STATE', 'SCROLL', 'CLOUDS', 'MUSIC MIX SHOW',
                  'FLOOD FILL\n AQUARELLA', 'HEIGHT FIELD', '3D BALLS']
        running = wait_for(driver, 'const t = Module.quon.title(); return arguments[0].includes(t) ? t : null', 30,
                           titles)
        self.assertTrue(running)
        chosen = titles[(titles.index(running) + 1) % len(titles)]
        self.press(driver, 'm')
        self.press(driver, Keys.ARROW_DOWN + Keys.ARROW_DOWN + Keys.ARROW_UP + Keys.ENTER)
        self.assertTrue(wait_for(driver, 'return Module.quon.title() === arguments[0]', 20, chosen),
                        'the menu did not play %r after %r' % (chosen, running))

        # Escape: the fade-out, the end, and the line that says so.
        self.press(driver, '\ue00c')
        self.assertTrue(wait_for(driver, 'return Module.quon.exited', 10))
        self.assertIn('stopped (Escape)', self.line(driver))
        stopped_at = self.frames(driver)
        time.sleep(0.5)
        self.assertEqual(self.frames(driver), stopped_at)

    def canvas_rgb(self, driver):
        return bytes(driver.execute_script('''
            const d = Module.canvas.getContext('2d').getImageData(0, 0, 256, 256).data;
            const rgb = [];
            for (let i = 0; i < d.length; i += 4) rgb.push(d[i], d[i + 1], d[i + 2]);
            return rgb;'''))

    def test_s_downloads_the_frame_on_screen_as_a_png(self):
        driver = self.browser()
        folder = tempfile.mkdtemp(prefix='quon-downloads-')
        self.addCleanup(shutil.rmtree, folder, True)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': folder})
        driver.get(self.server.url + 'index.html')
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 50', 30))
        self.press(driver, 'p')   # the picture stands while the PNG is compared with it
        time.sleep(0.5)
        self.press(driver, 's')
        path = os.path.join(folder, 'quon-00001.png')
        end = time.monotonic() + 10
        while not os.path.isfile(path) and time.monotonic() < end:
            time.sleep(0.1)
        self.assertTrue(os.path.isfile(path), os.listdir(folder))
        time.sleep(0.3)
        with open(path, 'rb') as f:
            width, height, rgb = png_rgb(f.read())
        self.assertEqual((width, height), (256, 256))
        self.assertEqual(rgb, self.canvas_rgb(driver))
        self.assertGreater(len(set(rgb)), 8, 'a picture, not a blank')

    def test_without_webassembly_the_page_says_so(self):
        driver = self.browser()
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': 'delete window.WebAssembly;'})
        driver.get(self.server.url + 'index.html')
        self.assertTrue(wait_for(driver, 'return typeof WebAssembly === "undefined" && window.Module', 5))
        time.sleep(1)   # the loader has given up by now; the line stays the one that says why
        self.assertEqual(self.line(driver), 'This browser cannot run WebAssembly, which the demo needs.')

    def test_without_web_audio_the_page_says_so_and_the_demo_keeps_time(self):
        driver = self.browser()
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
            'source': 'delete window.AudioContext; delete window.webkitAudioContext; delete window.AudioWorkletNode;'})
        driver.get(self.server.url + 'index.html')
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 10', 30))
        self.assertEqual(self.line(driver), 'This browser has no Web Audio: the demo plays without sound.')
        # Silence at a device's pace: about 40 frames a second, the opening included.
        start_frames, start = self.frames(driver), time.monotonic()
        time.sleep(3)
        rate = (self.frames(driver) - start_frames) / (time.monotonic() - start)
        self.assertGreater(rate, 30)
        self.assertLess(rate, 55)

    def test_a_page_frozen_in_the_background_does_not_burst_when_it_comes_back(self):
        driver = self.browser('--autoplay-policy=no-user-gesture-required')
        driver.get(self.server.url + 'index.html')
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.audio && '
                                         'Module.quon.audio.played > 40', 30))
        # A background tab's page is frozen by the browser: no task of it runs.
        frozen_at = self.frames(driver)
        driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'frozen'})
        time.sleep(3)
        driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'active'})
        start_frames, start = self.frames(driver), time.monotonic()
        self.assertLess(start_frames - frozen_at, 20, 'the page ran on while frozen')
        time.sleep(2)
        rate = (self.frames(driver) - start_frames) / (time.monotonic() - start)
        # The 120 frames missed are not made up: the audio clock's pace goes on.
        self.assertGreater(rate, 30)
        self.assertLess(rate, 50)
        self.assertEqual(driver.execute_script('return Module.quon.audio.context.state'), 'running')

    def test_sound_reaches_the_worklet_as_the_native_stream_at_forty_frames(self):
        self.check_sound(self.server.url + 'index.html?hash-sound')

    def test_sound_of_the_single_file_from_disk_reaches_the_worklet(self):
        # A page from disk has no origin: its worklet must load all the same.
        self.check_sound('file://' + os.path.abspath(os.path.join(PAGES, 'quondemo.html')) + '?hash-sound')

    def check_sound(self, url):
        driver = self.browser('--autoplay-policy=no-user-gesture-required')
        driver.get(url)
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.audio && '
                                         'Module.quon.audio.blocks.length > 40', 30))
        self.assertEqual(self.line(driver), '')
        # The audio clock paces the demo, the unpaced opening scene included.
        start_frames, start = self.frames(driver), time.monotonic()
        time.sleep(5)
        rate = (self.frames(driver) - start_frames) / (time.monotonic() - start)
        self.assertGreater(rate, 34)
        self.assertLess(rate, 46)
        blocks = driver.execute_script('return Module.quon.audio.blocks')
        self.assertGreater(len(blocks), 200)
        last = max(index for index, _ in blocks)
        native = subprocess.run([BLOCKS_HELPER, str(last + 1)], capture_output=True, text=True, timeout=300)
        self.assertEqual(native.returncode, 0, native.stderr)
        stream = {}
        for line in native.stdout.splitlines():
            if re.fullmatch(r'\d+ \d+', line):
                index, hash = map(int, line.split())
                stream[index] = hash
        self.assertEqual(len(stream), last + 1)
        # Every block the worklet got is the native block of that number, and
        # from the first one on none is missing.
        indexes = [index for index, _ in blocks]
        self.assertEqual(indexes, list(range(indexes[0], last + 1)))
        for index, hash in blocks:
            self.assertEqual(hash, stream[index], 'block %d' % index)


if __name__ == '__main__':
    unittest.main(verbosity=2)
