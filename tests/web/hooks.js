// Put into the page before its own scripts run: records what the page shows
// and plays, for page_test.py to read from window.orbTest.
(() => {
  const t = window.orbTest = {
    paints: [],         // [tick, time] of every paint
    digests: [],        // promises of [tick, SHA-256 of the canvas's RGBA bytes]
    exit: null,         // {code, time}
    beats: [],          // times of a 20 ms heartbeat: when the page got to run
    audio: {taps: 0, buffers: 0, samples: [], peak: 0, graphPeak: 0, rate: 0, states: []},
    wantSamples: 0,     // interleaved stereo samples of the output to keep
  };
  const heartbeat = setInterval(() => t.beats.push(performance.now()), 20);
  const hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0')).join('');
  let analyser = null, graphData = null;

  // The music's output: what SDL writes into each buffer of its
  // ScriptProcessorNode (this listener runs after SDL's handler), and what
  // the audio graph passes on from it.
  function tapAudio() {
    const sdl = Module.SDL2;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!node || t.audio.taps) return;
    t.audio.taps = 1;
    t.audio.rate = sdl.audioContext.sampleRate;
    node.addEventListener('audioprocess', e => {
      const b = e.outputBuffer;
      t.audio.buffers++;
      const channels = [];
      for (let c = 0; c < b.numberOfChannels; ++c) channels.push(b.getChannelData(c));
      for (let i = 0; i < b.length; ++i)
        for (const ch of channels) {
          const v = ch[i];
          t.audio.peak = Math.max(t.audio.peak, Math.abs(v));
          if (t.audio.samples.length < t.wantSamples) t.audio.samples.push(Math.round(v * 32768));
        }
    });
    analyser = sdl.audioContext.createAnalyser();
    graphData = new Float32Array(analyser.fftSize);
    node.connect(analyser);
  }

  window.Module = {
    onPaint(tick) {
      const now = performance.now();
      t.paints.push([tick, now]);
      tapAudio();
      if (analyser && tick % 16 === 0) {
        analyser.getFloatTimeDomainData(graphData);
        for (const v of graphData) t.audio.graphPeak = Math.max(t.audio.graphPeak, Math.abs(v));
        t.audio.states.push(Module.SDL2.audioContext.state);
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
      audio: t.audio,
      canvas: {width: c.width, height: c.height, rect: [r.left, r.top, r.width, r.height],
               final: final ? hex(await crypto.subtle.digest('SHA-256', final)) : ''},
      view: {width: innerWidth, height: innerHeight, scrollWidth: d.scrollWidth,
             scrollHeight: d.scrollHeight, clientWidth: d.clientWidth, clientHeight: d.clientHeight},
      topmost: points.map(([x, y]) => { const e = document.elementFromPoint(r.left + x, r.top + y); return e ? e.id || e.tagName : null; }),
      line: {shown: !line.hidden && line.getClientRects().length > 0, text: line.textContent,
             rect: (() => { const q = line.getBoundingClientRect(); return [q.left, q.top, q.width, q.height]; })()},
      title: document.title,
      audioState: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none',
    };
  };
})();
