// Put into the page before its own scripts run: records what the page shows
// and plays, for page_test.py to read from window.orbTest. The test puts
// orbTestOptions before it: {wantSamples, noWorklet, soundLateBy, eachPaint}.
// With eachPaint the page draws every paint at once (Module.drawEachPaint),
// so that every tick's frame is on the canvas to be read; without it, as a
// user has it, only the last paint before each animation frame is drawn.
(() => {
  const t = window.orbTest = {
    paints: [],         // [tick, time, frame] of every draw of the canvas; frame:
                        // the time of the animation frame it came in, or null
    digests: [],        // promises of [tick, SHA-256 of the canvas's RGBA bytes]
    exit: null,         // {code, time}
    beats: [],          // times of a 20 ms heartbeat: when the page got to run
    audio: {taps: 0, buffers: 0, samples: [], peak: 0, graphPeak: 0, rate: 0, states: []},
    wantSamples: orbTestOptions.wantSamples || 0,  // interleaved stereo samples to keep
    made: null,         // when the page made its AudioContext
    ready: null,        // when the program's runtime was loaded
    clicked: null,      // when the page got its first click
  };
  addEventListener('click', () => { if (t.clicked === null) t.clicked = performance.now(); }, true);
  const heartbeat = setInterval(() => t.beats.push(performance.now()), 20);
  // The animation frame running now: its callbacks are handed its time.
  let frame = null;
  const requestFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = callback => requestFrame.call(window, time => {
    frame = time;
    try { callback(time); } finally { frame = null; }
  });
  const hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0')).join('');
  let analyser = null, graphData = null;

  // The music's output: what the page's sound node gives the audio graph,
  // recorded behind it by a worklet of the test's own, loaded as the page
  // makes its context, long before its node plays, and watched by an
  // analyser.
  const Node = window.AudioWorkletNode;
  const Context = window.AudioContext;
  // Where a context's member is defined: engines differ.
  const owner = name => {
    for (let p = Context.prototype; p; p = Object.getPrototypeOf(p))
      if (Object.getOwnPropertyDescriptor(p, name)) return p;
  };
  // None outside a secure context (about:blank, before the page).
  const workletOf = owner('audioWorklet') &&
      Object.getOwnPropertyDescriptor(owner('audioWorklet'), 'audioWorklet').get;
  const tapUrl = URL.createObjectURL(new Blob([`
    registerProcessor('orb-test-tap', class extends AudioWorkletProcessor {
      constructor() { super(); this.on = true; this.port.onmessage = () => { this.on = false; }; }
      process(inputs) {
        const i = inputs[0];
        if (this.on && i.length) this.port.postMessage(i.map(c => c.slice()));
        return this.on;
      }
    });`], {type: 'text/javascript'}));
  let audioContext = null, tapLoaded = null, tapReady = false;
  window.AudioContext = function(...args) {
    audioContext = new Context(...args);
    t.made = performance.now();
    if (workletOf)
      tapLoaded = workletOf.call(audioContext).addModule(tapUrl).then(() => { tapReady = true; });
    if (orbTestOptions.soundLateBy) soundLate(audioContext, orbTestOptions.soundLateBy);
    return audioContext;
  };
  window.AudioContext.prototype = Context.prototype;
  // A sound output that starts only Late ms after it was first asked to,
  // as a busy one may: till then the context says it is suspended.
  function soundLate(context, late) {
    let running = false;
    Object.defineProperty(context, 'state', {get: () => running ? 'running' : 'suspended'});
    context.resume = () => {
      setTimeout(() => {
        running = true;
        if (context.onstatechange) context.onstatechange();
      }, late);
      context.resume = () => new Promise(() => {});
      return new Promise(() => {});
    };
  }

  if (Node) {
    window.AudioWorkletNode = function(context, name, options) {
      const node = new Node(context, name, options);
      if (name !== 'orb-test-tap') tapAudio(context, node);
      return node;
    };
    window.AudioWorkletNode.prototype = Node.prototype;
  }
  const createScriptProcessor = Context.prototype.createScriptProcessor;
  owner('createScriptProcessor').createScriptProcessor = function(...args) {
    const node = createScriptProcessor.apply(this, args);
    tapAudio(this, node);
    return node;
  };
  function tapAudio(context, node) {
    t.audio.taps++;
    t.audio.rate = context.sampleRate;
    analyser = context.createAnalyser();
    graphData = new Float32Array(analyser.fftSize);
    node.connect(analyser);
    // At once where it can, so that it hears the node from its first quantum.
    if (tapReady) record(context, node);
    else if (tapLoaded) tapLoaded.then(() => record(context, node));
  }
  function record(context, node) {
    const tap = new Node(context, 'orb-test-tap', {numberOfInputs: 1, numberOfOutputs: 1});
    tap.port.onmessage = e => {
      const [left, right] = e.data;
      t.audio.buffers++;
      for (let i = 0; i < left.length; ++i)
        for (const v of [left[i], right ? right[i] : left[i]]) {
          t.audio.peak = Math.max(t.audio.peak, Math.abs(v));
          if (t.audio.samples.length < t.wantSamples) t.audio.samples.push(Math.round(v * 32768));
        }
      if (t.audio.samples.length >= t.wantSamples) tap.port.postMessage('enough');
    };
    node.connect(tap);
    tap.connect(context.destination);  // silent: it writes nothing
  }
  // Where the page may load no worklet.
  if (orbTestOptions.noWorklet)
    Object.defineProperty(Context.prototype, 'audioWorklet', {get: () => undefined});

  window.Module = {
    preRun: [() => { t.ready = performance.now(); }],
    drawEachPaint: !!orbTestOptions.eachPaint,
    onPaint(tick) {
      const now = performance.now();
      t.paints.push([tick, now, frame]);
      if (analyser && t.paints.length % 16 === 0) {
        analyser.getFloatTimeDomainData(graphData);
        for (const v of graphData) t.audio.graphPeak = Math.max(t.audio.graphPeak, Math.abs(v));
        t.audio.states.push(audioContext.state);
      }
      if (tick === 0) return;  // the background before the first tick
      const c = Module.canvas;
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      t.digests.push(crypto.subtle.digest('SHA-256', data).then(d => [tick, hex(d)]));
    },
  };

  // The page records the exit code on its body.
  new MutationObserver(() => {
    if (t.exit || !document.body || document.body.dataset.exitCode === undefined) return;
    t.exit = {code: Number(document.body.dataset.exitCode), time: performance.now()};
    clearInterval(heartbeat);
  }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-exit-code']});

  // Everything as plain values, once the digests are all in.
  t.result = async () => {
    const c = Module.canvas;
    const r = c.getBoundingClientRect();
    const d = document.scrollingElement;
    const points = [[0, 0], [r.width - 1, 0], [0, r.height - 1], [r.width - 1, r.height - 1],
                    [r.width / 2, r.height / 2]];
    const line = document.getElementById('line');
    const final = c.width && c.height ? c.getContext('2d').getImageData(0, 0, c.width, c.height).data : null;
    return {
      paints: t.paints, digests: await Promise.all(t.digests), exit: t.exit, beats: t.beats,
      audio: t.audio, made: t.made, ready: t.ready, clicked: t.clicked,
      given: !!Module.audioContext,
      canvas: {width: c.width, height: c.height, rect: [r.left, r.top, r.width, r.height],
               final: final ? hex(await crypto.subtle.digest('SHA-256', final)) : ''},
      view: {width: innerWidth, height: innerHeight, scrollWidth: d.scrollWidth,
             scrollHeight: d.scrollHeight, clientWidth: d.clientWidth, clientHeight: d.clientHeight},
      topmost: points.map(([x, y]) => { const e = document.elementFromPoint(r.left + x, r.top + y); return e ? e.id || e.tagName : null; }),
      line: {shown: !line.hidden && line.getClientRects().length > 0, text: line.textContent,
             rect: (() => { const q = line.getBoundingClientRect(); return [q.left, q.top, q.width, q.height]; })()},
      title: document.title,
      audioState: audioContext ? audioContext.state : 'none',
    };
  };
})();
