"""Headless browsers for the page test, each behind the same few calls:
Chromium over its DevTools protocol, Firefox over WebDriver BiDi, its own
remote protocol (no driver program in between).

    browser = Chromium(path, profile, autoplay=True)   # or Firefox(...)
    page = browser.open_page(url, 640, 480, hooks)     # hooks: JS run first
    browser.evaluate(page, 'orbTest.result()')         # its JSON value
    browser.click(page, x, y); browser.press_key(page, 'f')
    chromium.screenshot(page, x, y, width, height)     # PNG of what it shows
    browser.console_errors(page); browser.close_page(page); browser.close()

Each browser keeps its profile, caches and log inside the folder it is
given, and is ended by its own process group.
"""
import base64
import json
import os
import signal
import subprocess
import time

import websocket


def _start(args, profile, env=None):
    """The browser's process, its output in profile + '.log'; HOME and the
    XDG folders inside the profile, so that nothing lands in the user's."""
    home = os.path.join(profile, 'home')
    os.makedirs(home, exist_ok=True)
    log_path = profile.rstrip('/') + '.log'
    log = open(log_path, 'wb')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'),
               XDG_CACHE_HOME=os.path.join(home, '.cache'), **(env or {}))
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, env=env, stdout=log, stderr=log,
                            start_new_session=True)
    return proc, log, log_path


def _wait_until(find, proc, what, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        found = find()
        if found:
            return found
        if proc.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(f'{what} did not start (see its log in the work folder)')
        time.sleep(0.05)


def _as_json(expression):
    # Both protocols hand back a string as it is.
    return f'(async () => JSON.stringify(await ({expression})))()'


class _Browser:
    name = ''

    def _connect(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def _send(self, message):
        self.next_id += 1
        message['id'] = self.next_id
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get('id') == self.next_id:
                return reply
            self.events.append(reply)

    def wait_for(self, page, expression, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(page, expression):
                return True
            time.sleep(0.1)
        return False

    def _end(self):
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.log.close()


class Chromium(_Browser):
    """Headless Chromium. Autoplay: whether a page may play sound before a
    click. Virtual time is its own: open_page(virtual_time=True) runs the
    page's clock as fast as the page gets its work done."""
    name = 'chromium'

    def __init__(self, path, profile, autoplay):
        os.makedirs(profile, exist_ok=True)
        port_file = os.path.join(profile, 'DevToolsActivePort')
        if os.path.exists(port_file):
            os.remove(port_file)
        policy = 'no-user-gesture-required' if autoplay else 'document-user-activation-required'
        args = [path, '--headless=new', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-extensions', '--mute-audio',
                f'--autoplay-policy={policy}',
                f'--user-data-dir={profile}', '--remote-debugging-port=0']
        if os.geteuid() == 0:
            args.append('--no-sandbox')
        self.proc, self.log, _ = _start(args + ['about:blank'], profile)

        def port():
            if os.path.exists(port_file):
                lines = open(port_file).read().split('\n')
                if len(lines) >= 2 and lines[1]:
                    return lines
            return None
        lines = _wait_until(port, self.proc, 'chromium')
        self._connect(f'ws://127.0.0.1:{lines[0]}{lines[1]}')
        self.targets = {}

    def call(self, method, session=None, **params):
        message = {'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        reply = self._send(message)
        if 'error' in reply:
            raise RuntimeError(f"{method}: {reply['error'].get('message')}")
        return reply.get('result', {})

    def evaluate(self, page, expression):
        r = self.call('Runtime.evaluate', page, expression=_as_json(expression),
                      awaitPromise=True, returnByValue=True)
        if 'exceptionDetails' in r:
            raise RuntimeError(f"page: {r['exceptionDetails'].get('text')} "
                               f"{r['exceptionDetails'].get('exception', {}).get('description', '')}")
        value = r['result'].get('value')
        return None if value is None else json.loads(value)

    def open_page(self, url, width, height, hooks, virtual_time=False):
        target = self.call('Target.createTarget', url='about:blank')['targetId']
        page = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        self.targets[page] = target
        self.call('Page.enable', page)
        self.call('Runtime.enable', page)
        self.call('Emulation.setDeviceMetricsOverride', page, width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        self.call('Page.addScriptToEvaluateOnNewDocument', page, source=hooks)
        self.call('Page.navigate', page, url=url)
        if virtual_time:
            # Timers fire as soon as nothing else is to be done; the show's
            # clock is the page's, so it runs its full length in virtual time.
            self.call('Emulation.setVirtualTimePolicy', page,
                      policy='pauseIfNetworkFetchesPending', budget=120_000)
        return page

    def close_page(self, page):
        self.call('Target.closeTarget', targetId=self.targets.pop(page))

    def screenshot(self, page, x, y, width, height):
        """What the page shows in that rectangle of its view, as the display
        compositor made it: a PNG image."""
        r = self.call('Page.captureScreenshot', page, format='png',
                      clip={'x': x, 'y': y, 'width': width, 'height': height, 'scale': 1})
        return base64.b64decode(r['data'])

    def click(self, page, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.call('Input.dispatchMouseEvent', page, type=kind, x=x, y=y, button='left',
                      clickCount=1)

    def press_key(self, page, key):
        code = 'Key' + key.upper()
        for kind in ('keyDown', 'keyUp'):
            self.call('Input.dispatchKeyEvent', page, type=kind, key=key, code=code,
                      text=key if kind == 'keyDown' else '', windowsVirtualKeyCode=ord(key.upper()))

    def console_errors(self, page):
        out = []
        for e in self.events:
            if e.get('sessionId') != page:
                continue
            if e.get('method') == 'Runtime.exceptionThrown':
                out.append(e['params']['exceptionDetails'].get('text', ''))
            elif e.get('method') == 'Runtime.consoleAPICalled' and e['params']['type'] == 'error':
                out.append(' '.join(str(a.get('value', a.get('description', '')))
                                    for a in e['params']['args']))
        return out

    def close(self):
        try:
            self.call('Browser.close')
        except Exception:
            pass
        self._end()


class Firefox(_Browser):
    """Headless Firefox over WebDriver BiDi on the port it opens itself.
    Autoplay: whether a page may play sound (Web Audio too) before a click.
    Runs on real time only."""
    name = 'firefox'

    def __init__(self, path, profile, autoplay):
        os.makedirs(profile, exist_ok=True)
        prefs = {
            # 0 lets every page play; 1 holds back sound until a gesture.
            'media.autoplay.default': 0 if autoplay else 1,
            'media.autoplay.block-webaudio': True,
            # Nothing of its own over the network, no first-run pages.
            'browser.shell.checkDefaultBrowser': False,
            'datareporting.policy.dataSubmissionEnabled': False,
            'toolkit.telemetry.reportingpolicy.firstRun': False,
            'services.settings.server': 'data:,',
            'network.connectivity-service.enabled': False,
            'app.update.disabledForTesting': True,
        }
        with open(os.path.join(profile, 'user.js'), 'w') as f:
            for k, v in prefs.items():
                f.write(f'user_pref({json.dumps(k)}, {json.dumps(v)});\n')
        args = [path, '-headless', '-no-remote', '-profile', profile,
                '--remote-debugging-port=0', 'about:blank']
        self.proc, self.log, log_path = _start(args, profile, {'MOZ_CRASHREPORTER_DISABLE': '1'})

        def endpoint():
            marker = b'WebDriver BiDi listening on '
            with open(log_path, 'rb') as f:
                for line in f:
                    if line.startswith(marker):
                        return line[len(marker):].strip().decode()
            return None
        self._connect(_wait_until(endpoint, self.proc, 'firefox') + '/session')
        self.call('session.new', capabilities={})
        self.call('session.subscribe', events=['log.entryAdded'])

    def call(self, method, **params):
        reply = self._send({'method': method, 'params': params})
        if reply.get('type') == 'error':
            raise RuntimeError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply.get('result', {})

    def evaluate(self, page, expression):
        r = self.call('script.evaluate', expression=_as_json(expression), target={'context': page},
                      awaitPromise=True, resultOwnership='none')
        if r.get('type') == 'exception':
            d = r['exceptionDetails']
            raise RuntimeError(f"page: {d.get('text')}")
        value = r['result'].get('value')
        return None if value is None else json.loads(value)

    def open_page(self, url, width, height, hooks, virtual_time=False):
        if virtual_time:
            raise RuntimeError('firefox has no virtual time')
        page = self.call('browsingContext.create', type='tab')['context']
        self.call('browsingContext.setViewport', context=page,
                  viewport={'width': width, 'height': height}, devicePixelRatio=1)
        self.call('script.addPreloadScript', contexts=[page],
                  functionDeclaration='() => {\n' + hooks + '\n}')
        self.call('browsingContext.navigate', context=page, url=url, wait='none')
        return page

    def close_page(self, page):
        self.call('browsingContext.close', context=page)

    def _perform(self, page, source):
        self.call('input.performActions', context=page, actions=[source])

    def click(self, page, x, y):
        self._perform(page, {'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                             'actions': [{'type': 'pointerMove', 'x': int(x), 'y': int(y)},
                                         {'type': 'pointerDown', 'button': 0},
                                         {'type': 'pointerUp', 'button': 0}]})

    def press_key(self, page, key):
        self._perform(page, {'type': 'key', 'id': 'keyboard',
                             'actions': [{'type': 'keyDown', 'value': key},
                                         {'type': 'keyUp', 'value': key}]})

    def console_errors(self, page):
        return [e['params'].get('text') or '' for e in self.events
                if e.get('method') == 'log.entryAdded' and e['params'].get('level') == 'error' and
                e['params'].get('source', {}).get('context') == page]

    def close(self):
        try:
            self.call('browser.close')
        except Exception:
            pass
        self._end()
