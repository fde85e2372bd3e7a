#!/usr/bin/python3
"""Ways for the page to present a frame, by the CPU headless Chromium takes.

web_present.html runs the show's 10 ms ticks on stand-in 8-bit frames and
presents them through putImageData (the palette looked up in JavaScript, or
RGBA frames made beforehand: the browser's own part alone), on the canvas's
own context, an offscreen canvas's or a desynchronized one, through an
image bitmap handed to a bitmap renderer, or a WebGL texture with the palette
looked up in a shader, at every tick or once per animation frame, or not at
all (the ticks' own cost); and the browser's own floor for the page's
output, ready frames once per animation frame with silence played through
a worklet. Each way runs in turn, RUNS times, for SECONDS after a second's
warm-up; printed: each way's median share of one core over all of
Chromium's processes, its ratio to the page's way (putImageData once
per animation frame on the canvas's own context), the frames it presented a
second, whether the canvas then held the frame's colours exactly, and
where the share goes by Chromium's threads (as bench/web_cpu.py counts them). Where
the machine has no graphics card, as headless here, Chromium draws WebGL
with SwiftShader on the processor.

    bench/web_present.py [--runs 3] [--seconds 5]

Exit status: 0 measured, 1 the measurement failed. Writes only in a
temporary folder of its own.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The modules beside it are imported without leaving caches in the tree.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests', 'web'))
from browsers import Chromium  # noqa: E402
from proc_cpu import session_pids  # noqa: E402
from web_cpu import PARTS, page_sample  # noqa: E402

# path, pace, canvas, sound; the first is the page's way.
WAYS = [('put', 'frame', 'own', ''), ('put', 'tick', 'own', ''), ('put', 'frame', 'offscreen', ''),
        ('put', 'frame', 'desynchronized', ''), ('bitmap', 'frame', 'own', ''),
        ('ready', 'frame', 'own', ''), ('ready', 'frame', 'own', 'worklet'),
        ('gl', 'frame', 'own', ''), ('none', 'tick', 'own', ''), ('none', 'tick', 'own', 'worklet')]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--seconds', type=float, default=5)
    ap.add_argument('--chromium', default='/usr/bin/chromium')
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix='web_present.')
    server = browser = None
    try:
        server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '0', '--bind',
                                   '127.0.0.1', '--directory', HERE],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL)
        port = int(server.stdout.readline().decode().split(' port ')[1].split()[0])
        browser = Chromium(args.chromium, os.path.join(work, 'chromium'), autoplay=True)
        cpu = {w: {k: [] for k in ['all'] + PARTS} for w in WAYS}
        rate = {w: [] for w in WAYS}
        exact = {}
        for _ in range(args.runs):
            for path, pace, canvas, sound in WAYS:
                page = browser.open_page(f'http://127.0.0.1:{port}/web_present.html'
                                         f'?path={path}&pace={pace}&canvas={canvas}&sound={sound}',
                                         640, 480, '')
                browser.wait_for(page, 'window.present && window.present.ticks > 100', 30)
                c0, t0 = page_sample(browser.proc.pid), time.monotonic()
                n0 = browser.evaluate(page, 'window.present.presented')
                time.sleep(args.seconds)
                c1, t1 = page_sample(browser.proc.pid), time.monotonic()
                n1 = browser.evaluate(page, 'window.present.presented')
                way = (path, pace, canvas, sound)
                exact.setdefault(way, browser.evaluate(page, 'window.checkExact()'))
                browser.close_page(page)
                shares = {k: 100 * (v - c0.get(k, 0)) / (t1 - t0) for k, v in c1.items()}
                shares['all'] = sum(shares.values())
                for k, v in shares.items():
                    cpu[way][k].append(v)
                rate[way].append((n1 - n0) / (t1 - t0))
        page_way = statistics.median(cpu[WAYS[0]]['all'])
        print(f'{"way":<36} {"cpu":>6} {"ratio":>6} {"frames/s":>9}  {"exact":<5}  ' +
              ' '.join(f'{k:>10}' for k in PARTS))
        for w in WAYS:
            c = {k: statistics.median(v) for k, v in cpu[w].items()}
            name = f'{w[0]} at every {w[1]}' + (f', {w[2]}' if w[2] != 'own' else '') + \
                (', sound' if w[3] else '')
            print(f'{name:<36} {c["all"]:>5.1f}% {c["all"] / page_way:>6.2f} '
                  f'{statistics.median(rate[w]):>9.0f}  {str(exact[w]):<5}  ' +
                  ' '.join(f'{c[k]:>9.1f}%' for k in PARTS))
        return 0
    except Exception as e:
        print(f'web_present: {e}', file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
