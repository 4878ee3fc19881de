#!/usr/bin/python3
"""The browser build in headless Chromium, through WebDriver.

The pages of `make web` (QUON_WEB_PAGES) are opened from a server of this
test's own on 127.0.0.1 and, the single file, from disk, on a desktop and
on an emulated phone (its taps through the DevTools protocol):
- the scene check (?check): every frame the canvas shows, hashed by the page,
  against the native frame-hash test's recorded hashes, scene by scene;
- the page before the start (its cover, title, icon, loading line, a browser
  without JavaScript, WebAssembly or Web Audio), the start by a click, a tap
  or a key that does nothing else, and the opening at a sound card's pace
  whatever the audio context's state;
- the keys, the bar's buttons, fullscreen, Escape and the start again, the
  links' ?scene= and ?gain=;
- with autoplay allowed, the blocks that reach the worklet against the native
  stream (QUON_WEB_BLOCKS), block by block, and the rate the audio clock sets.

Every rate and length is measured on the page's own clock (the time of each
frame it shows), so that a test driver slowed by a busy machine does not
count its own delays; the bounds keep what they catch (an unpaced opening,
50 frames a second, a burst) with room for a page that a load slows down.

Run by CTest with Debian's /usr/bin/python3, which sees python3-selenium.
"""
import base64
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
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGES = os.environ.get('QUON_WEB_PAGES', '')
BLOCKS_HELPER = os.environ.get('QUON_WEB_BLOCKS', '')
SOURCE_DIR = os.environ.get('QUON_SOURCE_DIR', os.path.join(os.path.dirname(__file__), '..', '..'))
SOUND_LINE = 'click, tap or press a key for sound'
START_LINE = 'click, tap or press a key to start'
HELP_RIM = (0x10, 0x80, 0x20)   # the help overlay's rim colour
TITLES = ['STARS LIGHT 8', 'SORT', 'FINITE STATE', 'SCROLL', 'CLOUDS', 'MUSIC MIX SHOW',
          'FLOOD FILL\n AQUARELLA', 'HEIGHT FIELD', '3D BALLS']   # the menu's order
OPENING = 'STARS LIGHT 8'
# The opening's 375 frames at the sound's 44100 / 1102 blocks a second take
# 9.36 s; the clock's buffer lets it start 0.1 s ahead. A page a busy machine
# slows takes longer, never shorter.
OPENING_AT_LEAST_S = 9.0
OPENING_AT_MOST_S = 25.0
# A sound card's pace is 40 frames a second; unpaced or at the frame
# clock's own 50 is the fault. A loaded machine only slows the page down.
RATE_AT_MOST = 45.0
RATE_AT_LEAST = 20.0
ESCAPE = '\ue00c'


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

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')   # every visit loads the page as a new visitor does
        super().end_headers()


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

    def browser(self, *flags, phone=False, scripts=True):
        """Headless Chromium at 800 x 600, or a phone of 390 x 844 CSS pixels with touch."""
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
        if phone:
            options.add_experimental_option('mobileEmulation', {
                'deviceMetrics': {'width': 390, 'height': 844, 'pixelRatio': 3.0, 'touch': True}})
        if not scripts:
            options.add_experimental_option('prefs', {'profile.managed_default_content_settings.javascript': 2})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        driver = webdriver.Chrome(service=Service(self.chromedriver), options=options)
        self.addCleanup(driver.quit)
        return driver

    def page(self, query='', single=False):
        if single:
            return 'file://' + os.path.abspath(os.path.join(PAGES, 'quondemo.html')) + query
        return self.server.url + 'index.html' + query

    def press(self, driver, keys):
        ActionChains(driver).send_keys(keys).perform()

    def tap(self, driver, x, y):
        """A finger's tap at (x, y) CSS pixels, through the DevTools protocol."""
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def centre(self, driver, selector):
        return driver.execute_script('''
            const box = document.querySelector(arguments[0]).getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];''', selector)

    def tap_on(self, driver, selector):
        self.tap(driver, *self.centre(driver, selector))

    def line(self, driver):
        return driver.execute_script('return document.getElementById("line").textContent')

    def cover(self, driver):
        """The cover's words while it is up, else None."""
        return driver.execute_script('''
            const cover = document.getElementById('cover');
            return cover.hidden ? null : cover.innerText;''')

    def frames(self, driver):
        return driver.execute_script('return Module.quon.frames')

    def audio_state(self, driver):
        return driver.execute_script('return Module.quon.audio ? Module.quon.audio.context.state : null')

    def title(self, driver):
        return driver.execute_script('return Module.quon.title()')

    def ready(self, driver):
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon && Module.quon.ready', 60),
                        'the start-up did not end')

    def scenes(self, driver):
        """The titles the page showed, each with the page's time (ms) of its first frame."""
        return driver.execute_script('return Module.quon.scenes.filter(s => s.title)')

    def rate(self, driver, start_ms, end_ms):
        """Frames a second the page showed between two of its times."""
        times = driver.execute_script('return Module.quon.times')
        shown = [t for t in times if start_ms <= t < end_ms]
        return len(shown) * 1000.0 / (end_ms - start_ms)

    def page_now(self, driver):
        return driver.execute_script('return performance.now()')

    def no_console_errors(self, driver):
        errors = [entry['message'] for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    def check_rate(self, driver, start_ms, seconds, what):
        end = start_ms + seconds * 1000
        self.assertTrue(wait_for(driver, 'return performance.now() > arguments[0]', seconds + 30, end))
        rate = self.rate(driver, start_ms, end)
        self.assertLess(rate, RATE_AT_MOST, what)
        self.assertGreater(rate, RATE_AT_LEAST, what)
        return rate

    def check_opening(self, driver, what):
        """The opening from its first frame to the next scene's: its length and pace, then the next scene's pace."""
        self.assertTrue(wait_for(driver, 'return Module.quon.scenes.filter(s => s.title).length >= 2',
                                 OPENING_AT_MOST_S + 30, step=0.5), '%s: the opening did not end' % what)
        opening, after = self.scenes(driver)[:2]
        self.assertEqual(opening['title'], OPENING, what)
        length = (after['at'] - opening['at']) / 1000
        self.assertGreater(length, OPENING_AT_LEAST_S, '%s: the opening lasted %.2f s' % (what, length))
        self.assertLess(length, OPENING_AT_MOST_S, '%s: the opening lasted %.2f s' % (what, length))
        # Its loop (the fade's frames at its end go back to back), then the sort after it.
        inside = self.rate(driver, opening['at'] + 1000, opening['at'] + 8000)
        self.assertLess(inside, RATE_AT_MOST, what)
        self.assertGreater(inside, RATE_AT_LEAST, what)
        self.check_rate(driver, after['at'] + 500, 3, '%s: the scene after the opening' % what)
        return length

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
        self.check_scenes(self.page('?check'))

    def test_scenes_of_the_single_file_from_disk_show_the_native_frames(self):
        self.check_scenes(self.page('?check', single=True))

    def test_the_page_says_what_it_is_and_waits_on_its_cover_for_the_start(self):
        with open(os.path.join(SOURCE_DIR, 'data', 'icons', 'quondemo-48.png'), 'rb') as f:
            icon = f.read()
        for single in (False, True):
            with self.subTest(single=single):
                driver = self.browser()
                driver.get(self.page(single=single))
                self.ready(driver)
                self.assertEqual(driver.title, 'quondemo')
                description = driver.execute_script(
                    'return document.querySelector("meta[name=description]").content')
                self.assertIn('audiovisual demo', description)
                href = driver.execute_script('return document.querySelector("link[rel=icon]").href')
                self.assertTrue(href.startswith('data:image/png;base64,'), href[:40])
                self.assertEqual(base64.b64decode(href.split(',', 1)[1]), icon)
                words = self.cover(driver)
                for text in ('quondemo', 'audiovisual demo', START_LINE, 'double click or double tap: fullscreen',
                             'h: keys', 'm: scenes'):
                    self.assertIn(text, words)
                # The start-up picture stands until the start: no scene runs, no gesture was asked.
                shown = self.frames(driver)
                time.sleep(1)
                self.assertEqual(self.frames(driver), shown)
                self.assertEqual(self.scenes(driver), [])
                self.assertEqual(self.audio_state(driver), 'suspended')

    def test_the_loading_line_counts_the_wasm_in(self):
        driver = self.browser()
        driver.execute_cdp_cmd('Network.enable', {})
        # A slow link: the wasm takes a few seconds to come.
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': False, 'latency': 20, 'downloadThroughput': 120 * 1024, 'uploadThroughput': 120 * 1024})
        driver.get(self.page())
        lines = []
        end = time.monotonic() + 60
        while time.monotonic() < end and not driver.execute_script('return !!(window.Module && Module.quon.ready)'):
            text = self.line(driver)
            if not lines or lines[-1] != text:
                lines.append(text)
            time.sleep(0.05)
        counts = [tuple(map(int, m.groups())) for m in
                  (re.fullmatch(r'Loading the demo\u2026 (\d+) of (\d+) KB', text) for text in lines) if m]
        self.assertGreater(len(counts), 3, lines)
        size = round(os.path.getsize(os.path.join(PAGES, 'quondemo.wasm')) / 1024)
        self.assertEqual({total for _, total in counts}, {size})
        self.assertEqual([n for n, _ in counts], sorted(n for n, _ in counts))
        self.assertGreater(counts[-1][0], counts[0][0])
        self.ready(driver)
        self.assertEqual(self.line(driver), '')
        self.assertIn(START_LINE, self.cover(driver))

    def test_without_javascript_the_page_says_so(self):
        driver = self.browser(scripts=False)
        driver.get(self.page())
        time.sleep(0.5)
        body = driver.find_element(By.TAG_NAME, 'body').text
        self.assertIn('quondemo needs JavaScript, which is turned off in this browser', body)
        self.assertFalse(driver.find_element(By.ID, 'demo').is_displayed())

    def test_the_opening_keeps_a_sound_cards_time_from_every_start(self):
        cases = [
            # (what, phone, address, start, audio after the start)
            ('a click on the cover', False, '', 'click', 'running'),
            ('a tap on a phone', True, '', 'tap', 'running'),
            ('space as the first key', False, '', ' ', 'running'),
            # Escape is no gesture that lets a page start its sound.
            ('Escape as the first key', False, '', ESCAPE, 'suspended'),
            ('?autostart, no gesture yet', False, '?autostart', None, 'suspended'),
        ]
        for what, phone, query, start, audio in cases:
            with self.subTest(what):
                driver = self.browser(phone=phone)
                driver.get(self.page(query))
                self.ready(driver)
                if start is None:
                    self.assertIsNone(self.cover(driver))
                    self.assertTrue(wait_for(driver, 'return document.getElementById("line").textContent === '
                                                     'arguments[0]', 10, SOUND_LINE))
                elif start == 'click':
                    ActionChains(driver).click(driver.find_element(By.ID, 'cover')).perform()
                elif start == 'tap':
                    self.tap_on(driver, '#cover')
                else:
                    self.press(driver, start)
                self.assertTrue(wait_for(driver, 'return Module.quon.frames > 20', 20), what)
                self.assertIsNone(self.cover(driver), what)
                self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === arguments[0]', 10, audio),
                                '%s: the audio is %s' % (what, self.audio_state(driver)))
                self.assertEqual(self.line(driver), SOUND_LINE if audio != 'running' else '', what)
                # The starting key is taken for nothing else: the opening plays whole, the demo runs on.
                self.check_opening(driver, what)
                self.assertFalse(driver.execute_script('return Module.quon.exited'), what)
                if start is None:
                    # The first gesture brings the sound, and the pace stays the card's.
                    ActionChains(driver).move_to_element(driver.find_element(By.ID, 'canvas')).click().perform()
                    self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === "running"', 10))
                    self.assertEqual(self.line(driver), '')
                    # Inside the scene after (a change of scene shows its fades back to back).
                    self.assertTrue(wait_for(driver, 'return Module.quon.scenes.filter(s => s.title).length >= 3', 30))
                    third = self.scenes(driver)[2]
                    self.check_rate(driver, third['at'] + 500, 3, 'after the gesture, in %s' % third['title'])

    def rim_pixels(self, driver):
        return driver.execute_script('''
            const d = Module.canvas.getContext('2d').getImageData(0, 0, 256, 256).data;
            let n = 0;
            for (let i = 0; i < d.length; i += 4)
                if (d[i] === arguments[0] && d[i + 1] === arguments[1] && d[i + 2] === arguments[2]) n++;
            return n;''', *HELP_RIM)

    def running_title(self, driver):
        return wait_for(driver, 'const t = Module.quon.title(); return arguments[0].includes(t) ? t : null', 30, TITLES)

    def test_keys_the_line_that_asks_for_sound_and_a_start_again_after_escape(self):
        driver = self.browser()
        driver.get(self.page('?autostart'))
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 10', 30))
        # No gesture yet: the audio waits, the page says so, the demo runs on.
        self.assertEqual(self.line(driver), SOUND_LINE)
        before = self.frames(driver)
        time.sleep(1)
        self.assertGreater(self.frames(driver), before + 20)
        self.assertEqual(self.line(driver), SOUND_LINE)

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
        running = self.running_title(driver)
        self.assertTrue(running)
        chosen = TITLES[(TITLES.index(running) + 1) % len(TITLES)]
        self.press(driver, 'm')
        self.press(driver, Keys.ARROW_DOWN + Keys.ARROW_DOWN + Keys.ARROW_UP + Keys.ENTER)
        self.assertTrue(wait_for(driver, 'return Module.quon.title() === arguments[0]', 20, chosen),
                        'the menu did not play %r after %r' % (chosen, running))

        # Escape: the fade-out, the end, and the cover that says so; then a
        # click, and after the next Escape a key, start the demo again from
        # its opening, with its sound, without a reload.
        for again in ('click', 'x'):
            with self.subTest(again=again):
                ends = driver.execute_script('return Module.quon.ends')
                self.press(driver, ESCAPE)
                self.assertTrue(wait_for(driver, 'return Module.quon.exited', 10))
                self.assertEqual(driver.execute_script('return Module.quon.ends'), ends + 1)
                words = self.cover(driver)
                self.assertIn('The demo has stopped', words)
                self.assertIn('click, tap or press a key to start it again', words)
                stopped_at = self.frames(driver)
                time.sleep(0.5)
                self.assertEqual(self.frames(driver), stopped_at)
                self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === "suspended"', 5))
                openings = len([s for s in self.scenes(driver) if s['title'] == OPENING])
                if again == 'click':
                    ActionChains(driver).click(driver.find_element(By.ID, 'cover')).perform()
                else:
                    self.press(driver, again)
                self.assertTrue(wait_for(driver, 'return Module.quon.frames > arguments[0] + 20', 10, stopped_at))
                self.assertFalse(driver.execute_script('return Module.quon.exited'))
                self.assertIsNone(self.cover(driver))
                self.assertEqual(self.title(driver), OPENING)
                self.assertEqual(len([s for s in self.scenes(driver) if s['title'] == OPENING]), openings + 1)
                self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === "running"', 10))
        # The starting key was not a command (x is none; the scene runs on).
        time.sleep(0.5)
        self.assertEqual(self.title(driver), OPENING)
        self.no_console_errors(driver)

    def check_bar(self, driver, touch):
        """The bar's buttons, pressed by a click (with the pointer's move) or a tap."""
        def press(selector):
            shown = 'return document.getElementById("bar").classList.contains("shown")'
            if touch:
                # A tap on the frame shows the bar (two in a row would be a double tap).
                if not driver.execute_script(shown):
                    self.tap(driver, *self.centre(driver, '#stage'))
                    self.assertTrue(wait_for(driver, shown, 5))
                self.tap_on(driver, selector)
            else:
                ActionChains(driver).move_to_element(driver.find_element(By.CSS_SELECTOR, selector)).click().perform()

        self.assertTrue(wait_for(driver, 'return Module.quon.frames > 20', 20))
        self.assertFalse(driver.execute_script('return document.getElementById("bar").classList.contains("shown")'))
        # Next scene.
        title = self.running_title(driver)
        press('#bar [data-key="32"]')
        self.assertTrue(wait_for(driver, 'const t = Module.quon.title(); return t && t !== arguments[0]', 10, title),
                        'next left %r running' % title)
        # The scene menu, one line down, play.
        running = self.running_title(driver)
        chosen = TITLES[(TITLES.index(running) + 1) % len(TITLES)]
        press('#bar [data-key="109"]')
        self.assertTrue(wait_for(driver, 'return Module.quon.menuOpen()', 5))
        self.assertTrue(wait_for(driver, 'return document.getElementById("bar").classList.contains("menu")', 5))
        press('#bar [data-key="257"]')
        press('#bar [data-key="13"]')
        self.assertTrue(wait_for(driver, 'return Module.quon.title() === arguments[0]', 20, chosen),
                        'the menu did not play %r after %r' % (chosen, running))
        self.assertFalse(driver.execute_script('return Module.quon.menuOpen()'))
        # Pause, and on again.
        press('#bar [data-key="112"]')
        time.sleep(0.5)
        paused_at = self.frames(driver)
        time.sleep(1)
        self.assertEqual(self.frames(driver), paused_at)
        press('#bar [data-key="112"]')
        self.assertTrue(wait_for(driver, 'return Module.quon.frames > arguments[0] + 10', 5, paused_at))
        # Help: the key table over the frame, and off again.
        press('#bar [data-key="104"]')
        self.assertTrue(wait_for(driver, 'return true', 1))
        time.sleep(0.3)
        self.assertGreater(self.rim_pixels(driver), 400)
        press('#bar [data-key="104"]')
        time.sleep(0.3)
        self.assertLess(self.rim_pixels(driver), 100)
        # Sound off keeps the time, unheard; and on again.
        press('#sound')
        self.assertTrue(driver.execute_script('return Module.quon.muted && Module.quon.audio.gain.gain.value === 0'))
        self.assertEqual(driver.find_element(By.ID, 'sound').get_attribute('textContent'), 'sound on')
        played = driver.execute_script('return Module.quon.audio.played')
        self.assertTrue(wait_for(driver, 'return Module.quon.audio.played > arguments[0] + 20', 5, played))
        press('#sound')
        self.assertTrue(driver.execute_script('return !Module.quon.muted && Module.quon.audio.gain.gain.value === 1'))
        # Fullscreen: the frame, the bar and the status line in it together.
        press('#full')
        self.assertTrue(wait_for(driver, 'return document.fullscreenElement && document.fullscreenElement.id', 5),
                        'no fullscreen')
        self.assertEqual(driver.execute_script('return document.fullscreenElement.id'), 'demo')
        self.assertTrue(driver.execute_script('''
            const full = document.fullscreenElement;
            return ['canvas', 'bar', 'line', 'cover'].every(id => full.contains(document.getElementById(id)));'''))
        press('#full')
        self.assertTrue(wait_for(driver, 'return document.fullscreenElement === null', 5))
        # Left alone, the bar goes.
        self.assertTrue(wait_for(driver, 'return !document.getElementById("bar").classList.contains("shown")', 8))

    def test_the_bar_on_a_desktop(self):
        driver = self.browser()
        driver.get(self.page())
        self.ready(driver)
        ActionChains(driver).click(driver.find_element(By.ID, 'cover')).perform()
        self.check_bar(driver, touch=False)

    def test_the_bar_on_a_phone(self):
        driver = self.browser(phone=True)
        driver.get(self.page())
        self.ready(driver)
        self.tap_on(driver, '#cover')
        self.check_bar(driver, touch=True)

    def test_a_double_click_or_a_double_tap_is_fullscreen_and_the_end_shows_in_it(self):
        for phone in (False, True):
            with self.subTest(phone=phone):
                driver = self.browser(phone=phone)
                driver.get(self.page('?autostart'))
                self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 20', 30))
                if phone:
                    x, y = self.centre(driver, '#canvas')
                    self.tap(driver, x, y)
                    self.tap(driver, x, y)
                else:
                    ActionChains(driver).double_click(driver.find_element(By.ID, 'canvas')).perform()
                self.assertTrue(wait_for(driver, 'return document.fullscreenElement && document.fullscreenElement.id',
                                         5) == 'demo', 'no fullscreen')
                # The end inside fullscreen: the cover and the status line are where the visitor looks.
                driver.execute_script('Module.quonKeys.push(27)')   # Escape, as the page takes it
                self.assertTrue(wait_for(driver, 'return Module.quon.exited', 10))
                self.assertTrue(driver.execute_script('''
                    const full = document.fullscreenElement, cover = document.getElementById('cover');
                    return full && full.contains(cover) && !cover.hidden && full.contains(document.getElementById('line'));'''))
                self.assertIn('The demo has stopped', self.cover(driver))

    def test_the_status_line_never_covers_the_frame_and_a_small_window_shows_it_whole(self):
        driver = self.browser()
        driver.get(self.page('?autostart'))
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 10', 30))
        self.assertEqual(self.line(driver), SOUND_LINE)
        for width, height in ((800, 600), (600, 512), (300, 270), (200, 180)):
            with self.subTest(size=(width, height)):
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
                time.sleep(0.5)
                frame, line = driver.execute_script('''
                    const box = e => { const r = document.getElementById(e).getBoundingClientRect();
                                       return [r.left, r.top, r.right, r.bottom]; };
                    return [box('canvas'), box('line')];''')
                left, top, right, bottom = frame
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, width)
                self.assertLessEqual(bottom, line[1], 'the line lies over the frame')
                self.assertAlmostEqual(right - left, bottom - top, delta=1)
                size = right - left
                if min(width, height) > 300:
                    self.assertEqual(size % 256, 0, 'a whole scale')
                else:
                    self.assertLess(size, 256)
                    self.assertGreater(size, 100)

    def test_links_name_the_scenes_and_the_level_and_a_bad_value_says_what_is_allowed(self):
        names = 'stars, sort, finite-state, scroll, clouds, mix-show, aquarella, height-field, balls'
        cases = [
            # (address, the titles in order, the line)
            ('?scene=balls', ['3D BALLS', '3D BALLS'], ''),
            ('?scene=Clouds,balls', ['CLOUDS', '3D BALLS'], ''),
            ('?scene=balls,nope', [OPENING, 'SORT'], '?scene=balls,nope: no such scene; the scenes are ' + names),
            ('?gain=-6', [OPENING, 'SORT'], ''),
            ('?gain=99', [OPENING, 'SORT'], '?gain=99: the level is a whole number of decibels from -30 to 30'),
            ('?gain=loud&scene=', [OPENING, 'SORT'],
             '?scene=: no such scene; the scenes are ' + names + ' \u00b7 '
             '?gain=loud: the level is a whole number of decibels from -30 to 30'),
        ]
        for query, titles, line in cases:
            with self.subTest(query):
                driver = self.browser()
                driver.get(self.page(query + '&autostart'))
                self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 10', 30))
                self.assertEqual(self.line(driver), line or SOUND_LINE)
                self.assertTrue(wait_for(driver, 'return Module.quon.title()', 10))
                self.assertEqual(self.title(driver), titles[0])
                time.sleep(0.3)
                self.press(driver, ' ')   # the next in the link's order
                if titles[0] == titles[1]:   # one scene, round and round
                    frames = self.frames(driver)
                    self.assertTrue(wait_for(driver, 'return Module.quon.frames > arguments[0] + 40', 10, frames))
                    self.assertEqual([s['title'] for s in self.scenes(driver)], titles[:1])
                else:
                    self.assertTrue(wait_for(driver, 'return Module.quon.scenes.filter(s => s.title).length >= 2', 10))
                    self.assertEqual([s['title'] for s in self.scenes(driver)][:2], titles)

    def canvas_rgb(self, driver):
        return bytes(driver.execute_script('''
            const d = Module.canvas.getContext('2d').getImageData(0, 0, 256, 256).data;
            const rgb = [];
            for (let i = 0; i < d.length; i += 4) rgb.push(d[i], d[i + 1], d[i + 2]);
            return rgb;'''))

    def test_s_downloads_the_frame_on_screen_as_a_png_named_anew_on_every_visit(self):
        driver = self.browser()
        folder = tempfile.mkdtemp(prefix='quon-downloads-')
        self.addCleanup(shutil.rmtree, folder, True)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': folder})
        names = []
        for visit in range(2):
            driver.get(self.page('?autostart'))
            self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.frames > 50', 30))
            self.press(driver, 'p')   # the picture stands while the PNG is compared with it
            time.sleep(0.5)
            self.press(driver, 's')
            end = time.monotonic() + 10
            new = []
            while time.monotonic() < end:
                new = [n for n in os.listdir(folder) if n.endswith('.png') and n not in names]
                if new:
                    break
                time.sleep(0.1)
            self.assertEqual(len(new), 1, os.listdir(folder))
            name = new[0]
            self.assertRegex(name, r'^quon-\d{8}-\d{6}-00001\.png$')
            names.append(name)
            time.sleep(0.3)
            with open(os.path.join(folder, name), 'rb') as f:
                width, height, rgb = png_rgb(f.read())
            self.assertEqual((width, height), (256, 256))
            self.assertEqual(rgb, self.canvas_rgb(driver))
            self.assertGreater(len(set(rgb)), 8, 'a picture, not a blank')
            time.sleep(1.1)   # the next visit starts in another second
        self.assertNotEqual(names[0], names[1])

    def test_without_webassembly_the_page_says_so(self):
        driver = self.browser()
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': 'delete window.WebAssembly;'})
        driver.get(self.page())
        self.assertTrue(wait_for(driver, 'return typeof WebAssembly === "undefined" && window.Module', 5))
        time.sleep(1)   # the loader has given up by now; the line stays the one that says why
        self.assertEqual(self.line(driver), 'This browser cannot run WebAssembly, which the demo needs.')
        self.assertNotIn(START_LINE, self.cover(driver))

    def test_without_web_audio_the_page_says_so_and_the_demo_keeps_time(self):
        driver = self.browser()
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
            'source': 'delete window.AudioContext; delete window.webkitAudioContext; delete window.AudioWorkletNode;'})
        driver.get(self.page())
        self.ready(driver)
        ActionChains(driver).click(driver.find_element(By.ID, 'cover')).perform()
        self.assertTrue(wait_for(driver, 'return Module.quon.frames > 10', 30))
        self.assertEqual(self.line(driver), 'This browser has no Web Audio: the demo plays without sound.')
        self.assertFalse(driver.find_element(By.ID, 'sound').is_enabled())
        # Silence at a device's pace: about 40 frames a second, the opening its length.
        self.check_opening(driver, 'no Web Audio')

    def test_a_page_frozen_in_the_background_does_not_burst_when_it_comes_back(self):
        driver = self.browser('--autoplay-policy=no-user-gesture-required')
        driver.get(self.page('?autostart'))
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.audio && '
                                         'Module.quon.audio.played > 40', 30))
        # A background tab's page is frozen by the browser: no task of it runs.
        driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'frozen'})
        time.sleep(3)
        driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'active'})
        # The freeze is the longest pause between two frames the page showed
        # (however late the commands took effect on a busy machine).
        self.assertTrue(wait_for(driver, 'return performance.now()', 10))
        time.sleep(2.5)
        times = driver.execute_script('return Module.quon.times')
        gaps = [(times[i + 1] - times[i], times[i + 1]) for i in range(len(times) - 1)]
        gap, back = max(gaps)
        self.assertGreater(gap, 2000, 'the page ran on while frozen')
        # The 120 frames missed are not made up: the audio clock's pace goes on.
        first = len([t for t in times if back <= t < back + 1000])
        self.assertLess(first, RATE_AT_MOST + 5, 'a burst in the second after the freeze')
        self.check_rate(driver, back, 2, 'after the freeze')
        self.assertEqual(self.audio_state(driver), 'running')

    def test_sound_reaches_the_worklet_as_the_native_stream_at_forty_frames(self):
        driver = self.check_sound(self.page('?hash-sound&autostart'), 0)
        # A context closed under the page: the demo goes on at the card's pace, silent.
        driver.execute_script('Module.quon.audio.context.close()')
        self.assertTrue(wait_for(driver, 'return Module.quon.audio.context.state === "closed"', 5))
        # Inside the next scene (a change of scene shows its fades back to back).
        scenes = len(self.scenes(driver))
        self.assertTrue(wait_for(driver, 'return Module.quon.scenes.filter(s => s.title).length > arguments[0]', 30,
                                 scenes))
        self.check_rate(driver, self.scenes(driver)[scenes]['at'] + 500, 3, 'the context closed')

    def test_sound_of_the_single_file_from_disk_reaches_the_worklet_at_the_links_gain(self):
        # A page from disk has no origin: its worklet must load all the same.
        self.check_sound(self.page('?hash-sound&autostart&gain=-6', single=True), -6)

    def native_stream(self, blocks, gain):
        native = subprocess.run([BLOCKS_HELPER, str(blocks), str(gain)], capture_output=True, text=True, timeout=300)
        self.assertEqual(native.returncode, 0, native.stderr)
        stream = {}
        for line in native.stdout.splitlines():
            if re.fullmatch(r'\d+ \d+', line):
                index, hash = map(int, line.split())
                stream[index] = hash
        self.assertEqual(len(stream), blocks)
        return stream

    def check_sound(self, url, gain):
        driver = self.browser('--autoplay-policy=no-user-gesture-required')
        driver.get(url)
        self.assertTrue(wait_for(driver, 'return window.Module && Module.quon.audio && '
                                         'Module.quon.audio.blocks.length > 40', 30))
        self.assertEqual(self.line(driver), '')
        # The audio clock paces the demo, the unpaced opening scene included.
        self.check_rate(driver, self.page_now(driver), 5, 'on the audio clock')
        blocks = driver.execute_script('return Module.quon.audio.blocks')
        self.assertGreater(len(blocks), 100)
        last = max(index for index, _ in blocks)
        stream = self.native_stream(last + 1, gain)
        # Every block the worklet got is the native block of that number, and
        # from the first one on none is missing.
        indexes = [index for index, _ in blocks]
        self.assertEqual(indexes, list(range(indexes[0], last + 1)))
        for index, hash in blocks:
            self.assertEqual(hash, stream[index], 'block %d' % index)
        if gain:
            level = self.native_stream(last + 1, 0)
            self.assertNotEqual([level[i] for i in indexes], [stream[i] for i in indexes], 'the gain changed nothing')
        return driver


if __name__ == '__main__':
    unittest.main(verbosity=2)
