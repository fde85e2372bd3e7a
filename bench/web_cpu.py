#!/usr/bin/python3
"""The page's CPU use against the native show's, side by side in one run.

In turn, RUNS times each: the native show in its default window on a private
Xvfb, playing the music through SDL's dummy audio driver (which pulls it at
the real rate), and the page in headless Chromium on real time, autoplay
allowed, playing it through Web Audio (muted). Over ticks 200 to 900 of each
run it takes the CPU time of the show and its X server together, and of all
of Chromium's processes together, as shares of one core. Prints each run,
with where the page's share goes (the page's main thread, where the program
runs; its compositor thread; the display compositor, which Chromium keeps
in its GPU process; the sound's threads; all else), the medians, and the
page's median over the native one (goal: at most 2.4).

    bench/web_cpu.py [--runs 3] [--build build] [--site build-web/site] [--against SITE]...

--against measures another build of the page, an earlier one or a trial, in
turn with the same runs: a change's saving, side by side. It may be given
more than once; the builds are labelled against1, against2, ... in order.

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
from proc_cpu import cpu_seconds, session_pids, thread_seconds  # noqa: E402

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


def measure(wait_tick, sample):
    """Shares of one core from tick FIRST to LAST of what sample() counts:
    {key: CPU seconds}."""
    wait_tick(FIRST)
    c0, t0 = sample(), time.monotonic()
    wait_tick(LAST)
    c1, t1 = sample(), time.monotonic()
    return {k: 100 * (v - c0.get(k, 0)) / (t1 - t0) for k, v in c1.items()}


PARTS = ['main', 'compositor', 'display', 'sound', 'other']


def page_part(kind, thread):
    """Which part of the page's work a thread of Chromium's does."""
    if kind == 'renderer' and thread == 'chromium':  # the main thread keeps the program's name
        return 'main'
    if kind == 'renderer' and thread == 'Compositor':
        return 'compositor'
    if kind == 'gpu-process':
        return 'display'
    if 'Audio' in kind or thread.startswith(('Realtime Audio', 'AudioOutputDevi', 'AudioWorkerThre')):
        return 'sound'
    return 'other'


def page_sample(leader):
    """CPU seconds of Chromium's threads so far, by part; a thread that has
    ended since the last sample takes its time with it."""
    parts = dict.fromkeys(PARTS, 0.0)
    for kind, thread, seconds in thread_seconds(session_pids(leader)).values():
        parts[page_part(kind, thread)] += seconds
    return parts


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
                       lambda: {'all': cpu_seconds([proc.pid, xvfb.pid])})['all']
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


def page_run(browser, url):
    """The page's shares of one core by part, over the ticks measured."""
    page = browser.open_page(url, 640, 480, HOOKS)
    try:
        if not browser.wait_for(page, 'window.benchTick > 0', 60):
            raise RuntimeError(f'{url} did not start')
        shares = measure(lambda t: browser.evaluate(page, f'benchUntil({t})'),
                         lambda: page_sample(browser.proc.pid))
        browser.wait_for(page, "document.body.dataset.exitCode !== undefined", 30)
    finally:
        browser.close_page(page)
    return shares


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--build', default=os.path.join(TOP, 'build'))
    ap.add_argument('--site', default=os.path.join(TOP, 'build-web', 'site'))
    ap.add_argument('--against', action='append', default=[],
                    help='another build of the page, measured in turn (again for more)')
    ap.add_argument('--chromium', default='/usr/bin/chromium')
    args = ap.parse_args()
    orb, data = os.path.join(args.build, 'orb'), os.path.join(args.build, 'data')
    sites = [('page', args.site)] + [
        ('against' if len(args.against) == 1 else f'against{i + 1}', site)
        for i, site in enumerate(args.against)]
    for path in [orb, os.path.join(data, 'end.bmp')] + [os.path.join(s, 'orb.html') for _, s in sites]:
        if not os.path.exists(path):
            print(f'web_cpu: {path} is missing; build first', file=sys.stderr)
            return 1

    work = tempfile.mkdtemp(prefix='web_cpu.')
    xvfb = browser = None
    servers = []
    try:
        # Xvfb picks a free display itself and names it once it is ready.
        rd, wr = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(wr), '-screen', '0', '1920x1080x24',
                                 '-nolisten', 'tcp'], pass_fds=[wr], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wr)
        display = ':' + os.read(rd, 64).decode().strip()
        os.close(rd)
        urls = {}
        for label, site in sites:
            servers.append(subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '0', '--bind',
                                             '127.0.0.1', '--directory', site],
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                            stdin=subprocess.DEVNULL))
            port = int(servers[-1].stdout.readline().decode().split(' port ')[1].split()[0])
            urls[label] = f'http://127.0.0.1:{port}/orb.html'
        browser = Chromium(args.chromium, os.path.join(work, 'chromium'), autoplay=True)

        natives = []
        pages = {label: {k: [] for k in ['all'] + PARTS} for label, _ in sites}
        print(f'(% of one core, ticks {FIRST}-{LAST})')
        print(f'{"run":>3} {"":<8} {"show + X":>9} {"page":>7} {"ratio":>6}  page: ' +
              ' '.join(f'{k:>10}' for k in PARTS))

        def row(run, label, native, shares):
            return (f'{run:>3} {label:<8} {native:>8.1f}% {shares["all"]:>6.1f}% '
                    f'{shares["all"] / native:>6.2f}        ' +
                    ' '.join(f'{shares[k]:>9.1f}%' for k in PARTS))
        for i in range(args.runs):
            x = native_run(orb, data, display, xvfb, work, i)
            natives.append(x)
            for label, _ in sites:
                shares = page_run(browser, urls[label])
                shares['all'] = sum(shares.values())
                for k, v in shares.items():
                    pages[label][k].append(v)
                print(row(i + 1, label, x, shares), flush=True)
        n = statistics.median(natives)
        for label, _ in sites:
            print(row('', 'median' if len(sites) == 1 else label, n,
                      {k: statistics.median(v) for k, v in pages[label].items()}))
        ratio = statistics.median(pages['page']['all']) / n
        print(f'goal: the page at most {GOAL} times the show: {"met" if ratio <= GOAL else "MISSED"}')
        return 0 if ratio <= GOAL else 3
    except Exception as e:
        print(f'web_cpu: {e}', file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
        for proc in servers + [xvfb]:
            if proc:
                proc.terminate()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
