#!/usr/bin/python3
"""The page's CPU use against the native show's, side by side in one run.

In turn, RUNS times each: the native show in its default window on a private
Xvfb, playing the music through SDL's dummy audio driver (which pulls it at
the real rate), and the page in headless Chromium on real time, autoplay
allowed, playing it through Web Audio (muted). Over ticks 200 to 900 of each
run it takes the CPU time of the show and its X server together, and of all
of Chromium's processes together, as shares of one core. Prints each run,
the medians, and the page's median over the native one (goal: at most 2.4).

    bench/web_cpu.py [--runs 3] [--build build] [--site build-web/site]

Exit status: 0 goal met, 3 goal missed, 1 the measurement failed. Writes
only in a temporary folder of its own.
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
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, 'tests', 'web'))
from browsers import Chromium  # noqa: E402
from proc_cpu import cpu_seconds, session_pids  # noqa: E402

FIRST, LAST = 200, 900   # ticks: well after the start, before the closing picture
GOAL = 2.4
# The page tells the tick it has drawn, and answers when the tick waited for
# has come: asked a hundred times a second over DevTools, it would spend
# several per cent of a core on the asking alone.
HOOKS = '''
window.benchTick = 0;
window.benchWait = null;
window.benchUntil = t => new Promise(r => {
  if (benchTick >= t) r(benchTick); else benchWait = [t, r];
});
window.Module = {onPaint(tick) {
  benchTick = tick;
  if (benchWait && tick >= benchWait[0]) { benchWait[1](tick); benchWait = null; }
}};
'''


def polled(tick_now, what, deadline):
    """Waits for a tick by asking for the last one every 10 ms."""
    def wait_tick(t):
        while tick_now() < t:
            if time.monotonic() > deadline:
                raise RuntimeError(f'{what}: tick {t} did not come (at {tick_now()})')
            time.sleep(0.01)
    return wait_tick


def measure(wait_tick, pids):
    """Share of one core the processes take from tick FIRST to LAST."""
    wait_tick(FIRST)
    c0, t0 = cpu_seconds(pids()), time.monotonic()
    wait_tick(LAST)
    c1, t1 = cpu_seconds(pids()), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0)


def last_tick(log):
    try:
        with open(log) as f:
            lines = [l for l in f.read().split('\n')[:-1] if l and not l.startswith('#')]
        return int(lines[-1].split()[0]) if lines else 0
    except FileNotFoundError:
        return 0


def native_run(orb, data, display, xvfb, work, i):
    log = os.path.join(work, f'ticks.{i}')
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER='dummy', ORB_TICK_LOG=log)
    out = open(os.path.join(work, f'orb.{i}.out'), 'wb')
    proc = subprocess.Popen([orb], cwd=data, env=env, stdout=out, stderr=out,
                            stdin=subprocess.DEVNULL)
    try:
        show = measure(polled(lambda: last_tick(log), 'the show', time.monotonic() + 60),
                       lambda: [proc.pid, xvfb.pid])
        proc.wait(timeout=30)
    except RuntimeError as e:
        out.flush()
        said = open(out.name, errors='replace').read().strip().split('\n')[-3:]
        raise RuntimeError(f'{e}; exit code {proc.poll()}; it said: ' + ' / '.join(said))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        out.close()
    return show


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--build', default=os.path.join(TOP, 'build'))
    ap.add_argument('--site', default=os.path.join(TOP, 'build-web', 'site'))
    ap.add_argument('--chromium', default='/usr/bin/chromium')
    args = ap.parse_args()
    orb, data = os.path.join(args.build, 'orb'), os.path.join(args.build, 'data')
    for path in (orb, os.path.join(args.site, 'orb.html'), os.path.join(data, 'end.bmp')):
        if not os.path.exists(path):
            print(f'web_cpu: {path} is missing; build first', file=sys.stderr)
            return 1

    work = tempfile.mkdtemp(prefix='web_cpu.')
    xvfb = server = browser = None
    try:
        # Xvfb picks a free display itself and names it once it is ready.
        rd, wr = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(wr), '-screen', '0', '1920x1080x24',
                                 '-nolisten', 'tcp'], pass_fds=[wr], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wr)
        display = ':' + os.read(rd, 64).decode().strip()
        os.close(rd)
        server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '0', '--bind',
                                   '127.0.0.1', '--directory', args.site],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL)
        port = int(server.stdout.readline().decode().split(' port ')[1].split()[0])
        browser = Chromium(args.chromium, os.path.join(work, 'chromium'), autoplay=True)

        natives, pages = [], []
        print(f'{"run":>3} {"show + X":>9} {"page":>7} {"ratio":>6}   (% of one core, ticks {FIRST}-{LAST})')
        for i in range(args.runs):
            x = native_run(orb, data, display, xvfb, work, i)
            natives.append(x)
            page = browser.open_page(f'http://127.0.0.1:{port}/orb.html', 640, 480, HOOKS)
            if not browser.wait_for(page, 'window.benchTick > 0', 60):
                raise RuntimeError('the page did not start')
            p = measure(lambda t: browser.evaluate(page, f'benchUntil({t})'),
                        lambda: session_pids(browser.proc.pid))
            browser.wait_for(page, "document.body.dataset.exitCode !== undefined", 30)
            browser.close_page(page)
            pages.append(p)
            print(f'{i + 1:>3} {x:>8.1f}% {p:>6.1f}% {p / x:>6.2f}', flush=True)
        n, p = statistics.median(natives), statistics.median(pages)
        ratio = p / n
        print(f'median {n:.1f}% {p:.1f}% {ratio:.2f}; goal: the page at most {GOAL} times the show: '
              f'{"met" if ratio <= GOAL else "MISSED"}')
        return 0 if ratio <= GOAL else 3
    except Exception as e:
        print(f'web_cpu: {e}', file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
        for proc in (server, xvfb):
            if proc:
                proc.terminate()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
