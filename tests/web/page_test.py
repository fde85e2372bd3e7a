#!/usr/bin/python3
"""The show's web page in headless Chromium and Firefox, against the native
capture.

Serves the web build on 127.0.0.1 alone, drives the browsers (browsers.py)
and checks: every frame the canvas shows equals the capture's frame of that
tick (in virtual time the page draws every tick's frame; in real time, as a
user has it, once per animation frame the last one painted), and so does
the closing picture, which stays on the canvas after the exit; exit code 0 reaches the page; the closing picture is held its fixed
time while the page keeps running; the music plays, sample for sample the
capture's sound; the layout at 640x480, centred in a larger viewport and
magnified; the prompt where sound needs a click first; and, where the sound
does not start (Firefox here has no sound device), the show starting silent
within a second, saying so. Prints one line a check and "N passed, N failed"
last; exit status 1 on any failure. Writes only inside --work.
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import threading
import time
import wave

# The modules beside it are imported without leaving caches in the tree.
sys.dont_write_bytecode = True
from browsers import Chromium, Firefox
from png import read_png

HERE = os.path.dirname(os.path.abspath(__file__))
HOOKS = open(os.path.join(HERE, 'hooks.js')).read()
FRAME_W, FRAME_H = 640, 480
CLOSING_SECONDS = 4.0      # show/StageScript.h: kClosingPictureSeconds
AUDIO_SECONDS = 2.0        # of the output compared with the capture's sound
# Samples recorded beyond those: the page's own silence before the music,
# and any it puts in where it is late.
SOUND_SLACK = 3 * 2 * 48000
SITE_FILES = ['index.html', 'orb.data', 'orb.html', 'orb.js', 'orb.wasm']


class Checks:
    """The checks' tally; the browsers' threads share it."""

    def __init__(self):
        self.passed = self.failed = 0
        self.lock = threading.Lock()

    def check(self, name, ok, detail=''):
        with self.lock:
            if ok:
                self.passed += 1
            else:
                self.failed += 1
            print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)
        return ok


def expected_show(capture, work):
    """Digests of the capture's frames, as the page hashes its canvas (RGBA,
    opaque), its sound, and the closing picture's RGB bytes."""
    wav_path = os.path.join(work, 'show.wav')
    proc = subprocess.Popen([capture, '-y', '--raw', '-', '--wav', wav_path],
                            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    frame_bytes = FRAME_W * FRAME_H * 3
    digests = []
    alpha = b'\xff' * (FRAME_W * FRAME_H)
    closing = b''
    while True:
        rgb = proc.stdout.read(frame_bytes)
        if len(rgb) < frame_bytes:
            break
        closing = rgb
        rgba = bytearray(FRAME_W * FRAME_H * 4)
        rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = rgb[0::3], rgb[1::3], rgb[2::3], alpha
        digests.append(hashlib.sha256(rgba).hexdigest())
    if proc.wait() != 0:
        raise RuntimeError(f'{capture} failed')
    with wave.open(wav_path) as w:
        sound = w.readframes(w.getnframes())
    samples = without_leading_silence([int.from_bytes(sound[i:i + 2], 'little', signed=True)
                                       for i in range(0, len(sound), 2)])
    return digests, samples[:int(AUDIO_SECONDS * 48000) * 2], closing


def without_leading_silence(samples):
    for i, v in enumerate(samples):
        if v:
            return samples[i:]
    return []


def same_sound(heard, want):
    """How the page's output (from its first sound on) holds want: every
    sample in order, allowing only silence put in where the page was late.
    The samples of want found so, the frames of silence put in, and what
    ended the comparison: '' (all of want), 'differs' or 'short'."""
    heard = without_leading_silence(heard)
    i = j = put_in = 0
    while i < len(heard) and j < len(want):
        if heard[i] == want[j]:
            i += 1
            j += 1
        elif heard[i] == 0 and i % 2 == 0 and heard[i + 1:i + 2] == [0]:
            i += 2
            put_in += 1
        else:
            return j, put_in, 'differs'
    return j, put_in, '' if j == len(want) else 'short'


def hooks(**options):
    """hooks.js with its options (wantSamples, noWorklet, soundLateBy,
    eachPaint)."""
    return f'const orbTestOptions = {json.dumps(options)};\n{HOOKS}'


# In real time at least this share of the ticks is drawn: a display's refresh
# shows 60 of the 100 a second.
DRAWN_AT_LEAST = 0.2


def frames_drawn(r, expected):
    """How the frames drawn in real time hold the capture: each the
    capture's frame of the tick it was painted on, in the order of the
    ticks, each at an animation frame of its own, the closing picture last,
    and enough of them. Whether they do, and what is wrong."""
    drawn = [d for d in r['digests'] if d[0] > 0]
    ticks = [tick for tick, _ in drawn]
    bad = [tick for tick, digest in drawn
           if not 1 <= tick <= len(expected) or digest != expected[tick - 1]]
    frames = [frame for _, _, frame in r['paints']]
    wrong = ('' if not bad else f'tick {bad[0]} differs' if bad[0] <= len(expected) else
             f'tick {bad[0]} drawn') or \
        ('' if ticks == sorted(ticks) else 'ticks out of order') or \
        ('' if None not in frames else 'a draw outside an animation frame') or \
        ('' if len(set(frames)) == len(frames) else 'two draws in one animation frame') or \
        ('' if ticks and ticks[-1] == len(expected) else 'no closing picture') or \
        ('' if len(set(ticks)) >= DRAWN_AT_LEAST * len(expected) else 'too few drawn')
    return not wrong, f'{len(set(ticks))} of {len(expected)} ticks drawn' + (', ' + wrong if wrong else '')


def whole_show(checks, browser, session, expected, seconds, label='', every=False):
    """Waits for the show's end: the frames (Every: each tick's, the page
    drawing every paint; else those drawn at animation frames), the closing
    picture that stays, exit code 0. The page's result."""
    ended = browser.wait_for(session, 'orbTest.exit !== null', seconds)
    checks.check(f'{label}the show runs to its end in the page', ended,
                 '' if ended else f'no exit within {seconds} s; ' +
                 '; '.join(browser.console_errors(session)))
    r = browser.evaluate(session, 'orbTest.result()')
    if every:
        frames = dict((tick, digest) for tick, digest in r['digests'])
        ticks = sorted(frames)
        bad = [t for t in range(1, len(expected) + 1) if frames.get(t) != expected[t - 1]]
        checks.check(f'{label}every frame equals the capture\'s ({len(expected)} ticks)',
                     ticks == list(range(1, len(expected) + 1)) and not bad,
                     '' if not bad else f'{len(ticks)} frames painted, first differing tick {bad[0]}')
    else:
        ok, detail = frames_drawn(r, expected)
        checks.check(f'{label}every frame drawn, once per animation frame, equals the capture\'s',
                     ok, detail)
    checks.check(f'{label}the closing picture stays on the canvas after the exit',
                 r['canvas']['width'] == FRAME_W and r['canvas']['height'] == FRAME_H and
                 r['canvas']['final'] == expected[-1],
                 f"canvas {r['canvas']['width']}x{r['canvas']['height']}")
    code = r['exit']['code'] if r['exit'] else None
    checks.check(f'{label}exit code 0 reaches the page', code == 0, f'exit code {code}')
    return r


def sound_checks(checks, r, sound, path):
    a = r['audio']
    found, put_in, end = same_sound(a['samples'], sound)
    checks.check(f'through {path}, Web Audio plays the capture\'s sound, sample for sample '
                 f'({AUDIO_SECONDS:g} s)', a['rate'] == 48000 and not end,
                 f"{a['buffers']} quanta at {a['rate']} Hz, {found // 2} frames found, "
                 f"{put_in} frames of silence put in where the page was late" +
                 {'': '', 'differs': f', then sample {found} differs',
                  'short': ', then the recording ended'}[end])


def show_run(checks, browser, url, expected, sound):
    """The whole show at 640x480 in virtual time."""
    session = browser.open_page(url, FRAME_W, FRAME_H,
                                hooks(wantSamples=len(sound) + SOUND_SLACK, eachPaint=True),
                                virtual_time=True)
    r = whole_show(checks, browser, session, expected, 120, every=True)

    closing = [time for tick, time, _ in r['paints'] if tick == len(expected)]
    held = (r['exit']['time'] - closing[0]) / 1000 if closing and r['exit'] else 0
    checks.check(f'the closing picture is held {CLOSING_SECONDS:g} s',
                 CLOSING_SECONDS - 0.05 <= held <= CLOSING_SECONDS + 0.25, f'{held:.3f} s')
    beats = [b for b in r['beats'] if closing and b >= closing[0]]
    gap = max((b - a for a, b in zip(beats, beats[1:])), default=1e9)
    checks.check('the page runs on while the closing picture is up', len(beats) > 100 and gap < 100,
                 f'{len(beats)} heartbeats, longest gap {gap:.0f} ms')

    v, rect = r['view'], r['canvas']['rect']
    checks.check('at 640x480 the canvas alone fills the view at 1:1',
                 rect == [0, 0, FRAME_W, FRAME_H] and v['scrollWidth'] <= FRAME_W and
                 v['scrollHeight'] <= FRAME_H and v['clientWidth'] == FRAME_W and
                 v['clientHeight'] == FRAME_H and all(e == 'canvas' for e in r['topmost']) and
                 not r['line']['shown'],
                 json.dumps({'rect': rect, 'view': v, 'topmost': r['topmost'], 'line': r['line']['shown']}))

    sound_checks(checks, r, sound, 'its worklet')
    a = r['audio']
    checks.check('the audio graph\'s output is not silent', a['graphPeak'] > 0.01,
                 f"peak {a['graphPeak']:.3f}")
    errors = browser.console_errors(session)
    checks.check('no error on the console', not errors, '; '.join(errors)[:300])
    return r


def real_time_run(checks, browser, url, expected, sound, closing):
    """The whole show again on the page's own clock: the same frames and
    sound, the closing picture on the screen as the display compositor
    shows it, and what its timing was."""
    session = browser.open_page(url, FRAME_W, FRAME_H, hooks(wantSamples=len(sound) + SOUND_SLACK))
    shown = browser.wait_for(session, f'orbTest.paints.some(p => p[0] === {len(expected)})', 90)
    width, height, rows = read_png(browser.screenshot(session, 0, 0, FRAME_W, FRAME_H))
    checks.check('in real time the screen shows the closing picture, pixel for pixel',
                 shown and (width, height) == (FRAME_W, FRAME_H) and b''.join(rows) == closing,
                 f'{width}x{height} shown' if shown else 'no closing picture drawn')
    ended = browser.wait_for(session, 'orbTest.exit !== null', 30)
    r = browser.evaluate(session, 'orbTest.result()')
    drawn, detail = frames_drawn(r, expected)
    code = r['exit']['code'] if ended else None
    checks.check('in real time, every frame drawn, once per animation frame, equals the '
                 'capture\'s, and the exit code is 0',
                 drawn and code == 0, f'{detail}, exit code {code}')
    sound_checks(checks, r, sound, 'its worklet in real time')
    times = [(tick, t) for tick, t, _ in r['paints'] if tick > 0]
    if times and ended:
        gaps = [b[1] - a[1] for a, b in zip(times, times[1:-1])]
        print(f"     real time: first frame {times[0][1]:.0f} ms after the page was asked for; "
              f"{len(times) - 1} frames of ticks {times[0][0]} to {times[-2][0]} drawn in "
              f"{(times[-2][1] - times[0][1]) / 1000:.2f} s (longest gap {max(gaps, default=0):.1f} ms); "
              f"closing picture held {(r['exit']['time'] - times[-1][1]) / 1000:.2f} s", flush=True)


def layout_run(checks, browser, url, width, height, scale):
    query = f'?scale={scale}' if scale > 1 else ''
    session = browser.open_page(url + query, width, height, hooks())
    browser.wait_for(session, 'orbTest.paints.length > 2', 60)
    r = browser.evaluate(session, 'orbTest.result()')
    w, h = FRAME_W * scale, FRAME_H * scale
    want = [(width - w) // 2, (height - h) // 2, w, h]
    checks.check(f'centred at scale {scale} in {width}x{height}', r['canvas']['rect'] == want,
                 f"canvas at {r['canvas']['rect']}, want {want}")
    if scale > 1:
        # The middle of the picture, where the objects are, as the screen
        # shows it: each pixel of the frame a whole block.
        side = 128 * scale
        _, _, rows = read_png(browser.screenshot(session, want[0] + (w - side) // 2,
                                                 want[1] + (h - side) // 2, side, side))
        pixels = [rows[y][3 * x:3 * x + 3] for y in range(side) for x in range(side)]
        whole = all(pixels[y * side + x] == pixels[(y - y % scale) * side + x - x % scale]
                    for y in range(side) for x in range(side))
        checks.check(f'at scale {scale} the screen shows each pixel of the frame as a whole block',
                     whole and len(set(pixels)) > 1, f'{len(set(pixels))} colours')
    if scale == 1:
        # Full screen: the largest whole scale that fits.
        browser.press_key(session, 'f')
        browser.wait_for(session, 'document.fullscreenElement !== null && '
                         f'Module.canvas.getBoundingClientRect().width > {FRAME_W}', 10)
        r = browser.evaluate(session, 'orbTest.result()')
        fit = max(1, min(r['view']['width'] // FRAME_W, r['view']['height'] // FRAME_H))
        w, h = FRAME_W * fit, FRAME_H * fit
        want = [(r['view']['width'] - w) // 2, (r['view']['height'] - h) // 2, w, h]
        checks.check('"f" shows it full screen at the largest whole scale that fits',
                     r['canvas']['rect'] == want and fit > 1,
                     f"canvas at {r['canvas']['rect']} in {r['view']['width']}x{r['view']['height']}")


def scale_run(checks, browser, root):
    """?scale= takes 1 to 8 and fit, and says why it shows anything else at
    1; without it a viewport smaller than the show has it shrunk to fit."""
    phone = (390, 844)
    cases = [  # query, viewport, scale, whether the line says why
        *((f'?scale={bad}', (1400, 1000), 1, True) for bad in ('abc', '0', '-2', '2.7', '3x', '99', '')),
        ('?scale=fit', (1400, 1000), 2, False),
        ('', phone, phone[0] / FRAME_W, False),
        ('?scale=fit', phone, phone[0] / FRAME_W, False),
        ('?scale=1', phone, 1, False),
    ]
    for query, (width, height), scale, said in cases:
        session = browser.open_page(root + 'site/' + query, width, height, hooks())
        browser.wait_for(session, "!!document.getElementById('line')?.textContent", 30)
        r = browser.evaluate(session, 'orbTest.result()')
        browser.close_page(session)
        w, h = FRAME_W * scale, FRAME_H * scale
        # Centred in what the scroll bars leave, if any.
        v = r['view']
        want = [max(0, (v['clientWidth'] - w) / 2), max(0, (v['clientHeight'] - h) / 2), w, h]
        line = r['line']
        says = line['shown'] and query in line['text'] and 'shown at 1' in line['text']
        checks.check(f'{query or "no ?scale="} in {width}x{height}: scale {scale:g}'
                     f'{", and the line says why" if said else ""}',
                     r['canvas']['rect'] == want and says == said,
                     f"canvas at {r['canvas']['rect']}, want {want}; line {line['text']!r}")


def load_failure_run(checks, browser, root, served, site):
    """Each way the page fails to load says what is wrong and what to do."""
    cases = [  # what the page is missing, its address, what its line says
        (f, f'{root}no-{f}/orb.html', [f'{f} is missing beside this page', 'build-web/site'])
        for f in ('orb.data', 'orb.wasm', 'orb.js')]
    folder = os.path.abspath(site) + '/'
    cases.append(('a server', 'file://' + folder + 'orb.html',
                  ['web server', f'python3 -m http.server --bind 127.0.0.1 --directory {folder} 8000']))
    for missing, url, said in cases:
        if url.startswith(root):
            folder = os.path.join(served, f'no-{missing}')
            os.makedirs(folder)
            for name in SITE_FILES:
                if name != missing:
                    os.symlink(os.path.join(os.path.abspath(site), name), os.path.join(folder, name))
        session = browser.open_page(url, 800, 600, hooks())
        browser.wait_for(session, f"document.getElementById('line')?.textContent.includes({json.dumps(said[0])})",
                         15)
        r = browser.evaluate(session, 'orbTest.result()')
        browser.close_page(session)
        line = r['line']
        checks.check(f'without {missing} the page says so and what to do',
                     line['shown'] and all(s in line['text'] for s in said) and not r['paints'],
                     repr(line['text']))


SOUND_WAIT = 1.0   # s: how long the page waits for the sound to start
START_SLACK = 0.5  # s: from then to the first paint, on a loaded machine


def started_in_time(r, allowed):
    """Whether the first paint came within the sound's wait of the page
    being allowed to play, or at once once the program had loaded."""
    if not r['paints'] or allowed is None or r['ready'] is None:
        return False, 'no paint'
    due = max(allowed + SOUND_WAIT * 1000, r['ready'])
    first = r['paints'][0][1]
    return first <= due + START_SLACK * 1000, \
        f'first paint {first - allowed:.0f} ms after the page might play, ' \
        f'the program loaded at {r["ready"] - allowed:.0f} ms'


def silent_run(checks, browser, url, expected):
    """No sound output, and the page allowed to play: the show starts
    silent within a second, says so, and runs whole on the page's clock."""
    label = f'{browser.name}: '
    session = browser.open_page(url, 800, 600, hooks())
    browser.wait_for(session, 'orbTest.paints.length > 0', 30)
    r = browser.evaluate(session, 'orbTest.result()')
    soon, detail = started_in_time(r, r['made'])
    checks.check(f'{label}with no sound output the show starts silent within '
                 f'{SOUND_WAIT:g} s and says so',
                 soon and r['line']['shown'] and 'no sound output' in r['line']['text'] and
                 not r['given'], f"{detail}; line {r['line']['text']!r}")
    whole_show(checks, browser, session, expected, 60, label)
    errors = browser.console_errors(session)
    checks.check(f'{label}no error on the console', not errors, '; '.join(errors)[:300])


def prompt_run(checks, browser, url, width, height, sound=True, late=0, worklet=True):
    """Sound needs a click: the page says so outside the picture (below the
    canvas, or in it while it is still empty), and the show starts only on
    the click, with its sound (played on the page's own thread where it may
    load no worklet), or where the sound does not start within its wait (or
    only Late ms after the click) silent, saying so."""
    label = f'{browser.name}: in {width}x{height}'
    session = browser.open_page(url, width, height, hooks(soundLateBy=late, noWorklet=not worklet))
    # The hooks are in from the document's start, its body's elements only
    # once parsed: on a slow machine the first looks come before the line.
    browser.wait_for(session, "!!document.getElementById('line')?.textContent.includes('click')",
                     30)
    time.sleep(0.5)
    r = browser.evaluate(session, 'orbTest.result()')
    room = height >= FRAME_H + 2 * 36
    below = r['line']['rect'][1] >= r['canvas']['rect'][1] + r['canvas']['rect'][3]
    checks.check(f'{label}, where sound needs a click, the page says so '
                 f'{"below the canvas" if room else "in the empty canvas"} and waits',
                 r['line']['shown'] and 'click' in r['line']['text'] and below == room and
                 not r['paints'] and r['audioState'] == 'suspended',
                 json.dumps({'line': r['line'], 'paints': len(r['paints']), 'audio': r['audioState']}))
    browser.click(session, width // 2, height // 2)
    started = browser.wait_for(session, 'orbTest.paints.length > 50', 30)
    if late:
        time.sleep(max(0, late / 1000 - SOUND_WAIT) + 0.3)
    r = browser.evaluate(session, 'orbTest.result()')
    if sound:
        thread = '' if worklet else ', played on the page\'s thread where no worklet may load'
        checks.check(f'{label} a click starts the show with its sound{thread}',
                     started and r['audioState'] == 'running' and r['audio']['taps'] == 1 and
                     r['audio']['graphPeak'] > 0.01,
                     json.dumps({'paints': len(r['paints']), 'audio': r['audioState'],
                                 'peak': r['audio']['graphPeak']}))
    else:
        soon, detail = started_in_time(r, r['clicked'])
        what = f'sound that starts {late} ms after it' if late else 'no sound output'
        checks.check(f'{label}, with {what}, a click starts the show silent within '
                     f'{SOUND_WAIT:g} s and the page says so',
                     started and soon and r['audio']['taps'] == 0 and not r['given'] and
                     'no sound output' in r['line']['text'],
                     f"{detail}; audio {r['audioState']}; line {r['line']['text']!r}")
    if not sound:
        return
    if room:
        checks.check('then the line under the canvas names the show, and how to go full screen',
                     r['line']['shown'] and r['line']['text'].startswith('orb') and
                     'f or double click: full screen' in r['line']['text'] and r['title'] == 'orb',
                     r['line']['text'])
    else:
        checks.check('then nothing is over the picture',
                     not r['line']['shown'] and all(e == 'canvas' for e in r['topmost']),
                     json.dumps({'line': r['line']['shown'], 'topmost': r['topmost']}))


def chromium_part(checks, args, root, served, expected, sound, closing):
    url = root + 'site/orb.html'
    browser = None
    try:
        started = time.monotonic()
        browser = Chromium(args.chromium, os.path.join(args.work, 'autoplay'), autoplay=True)
        show_run(checks, browser, url, expected, sound)
        print(f'     the show in virtual time took {time.monotonic() - started:.1f} s', flush=True)
        real_time_run(checks, browser, url, expected, sound, closing)
        layout_run(checks, browser, url, 1400, 1000, 1)
        layout_run(checks, browser, root + 'site/', 1400, 1000, 2)  # index.html
        scale_run(checks, browser, root)
        load_failure_run(checks, browser, root, served, args.site)
        browser.close()
        browser = Chromium(args.chromium, os.path.join(args.work, 'gesture'), autoplay=False)
        prompt_run(checks, browser, url, 800, 600, worklet=False)
        prompt_run(checks, browser, url, FRAME_W, FRAME_H)
        prompt_run(checks, browser, url, 800, 600, sound=False, late=1500)
        print(f'     chromium took {time.monotonic() - started:.1f} s', flush=True)
    except Exception as e:  # one clear line, and the run counts as failed
        checks.check('the page test ran in chromium', False, str(e))
    finally:
        if browser:
            browser.close()


def firefox_part(checks, path, work, url, expected):
    """Firefox here has no sound device: allowed to play, the show starts
    silent; refused, a click starts it silent. One profile for both runs:
    the second start is the quicker."""
    browser = None
    try:
        started = time.monotonic()
        profile = os.path.join(work, 'firefox')
        browser = Firefox(path, profile, autoplay=True)
        silent_run(checks, browser, url, expected)
        browser.close()
        browser = None
        browser = Firefox(path, profile, autoplay=False)
        prompt_run(checks, browser, url, 800, 600, sound=False)
        print(f'     firefox took {time.monotonic() - started:.1f} s', flush=True)
    except Exception as e:
        checks.check('the page test ran in firefox', False, str(e))
    finally:
        if browser:
            browser.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--site', required=True, help='the web build\'s site folder')
    ap.add_argument('--capture', required=True, help='the native orb-capture')
    ap.add_argument('--work', required=True, help='a folder of its own to write in')
    ap.add_argument('--chromium', default='chromium')
    ap.add_argument('--firefox', help='also check the page in this Firefox')
    args = ap.parse_args()

    checks = Checks()
    server = None
    try:
        started = time.monotonic()
        expected, sound, closing = expected_show(args.capture, args.work)
        print(f'     the capture: {len(expected)} frames in {time.monotonic() - started:.1f} s', flush=True)

        names = sorted(os.listdir(args.site))
        checks.check('the site folder holds the page\'s files alone', names == SITE_FILES,
                     ', '.join(names))
        # The site and its variants side by side; port 0: the system picks a
        # free one, which the server names.
        served = os.path.join(args.work, 'served')
        os.makedirs(served)
        os.symlink(os.path.abspath(args.site), os.path.join(served, 'site'))
        server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '0', '--bind',
                                   '127.0.0.1', '--directory', served],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL)
        banner = server.stdout.readline().decode()
        port = int(banner.split(' port ')[1].split()[0])
        root = f'http://127.0.0.1:{port}/'
        url = root + 'site/orb.html'

        # Firefox on its own thread, beside Chromium: most of its time is
        # the show on the page's clock.
        firefox = None
        if args.firefox:
            firefox = threading.Thread(target=firefox_part,
                                       args=(checks, args.firefox, args.work, url, expected))
            firefox.start()
        chromium_part(checks, args, root, served, expected, sound, closing)
        if firefox:
            firefox.join()
    except Exception as e:  # one clear line, and the run counts as failed
        checks.check('the page test ran', False, str(e))
    finally:
        if server:
            server.terminate()
            server.wait()
    print(f'{checks.passed} passed, {checks.failed} failed')
    return 0 if checks.failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
