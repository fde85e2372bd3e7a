// The page's side of the web sound device (MidasWeb.cpp): a node of the
// page's AudioContext, Module.audioContext, plays what the music layer
// renders. An AudioWorklet of our own plays it on the audio thread: the
// page's thread renders buffers a few ahead and posts them, one more for
// each one played out, and one more ahead each time it was too late. Where the page may load no worklet (not a secure
// context: plain http from another machine) a ScriptProcessorNode renders
// each buffer on the page's thread as the graph asks for it. Silence, with
// nothing rendered, until resumed.
mergeInto(LibraryManager.library, {
  // The audio thread's side, run from its own source text: buffers of
  // interleaved 16-bit stereo frames played out in the graph's quanta of 128
  // frames, a message back for each buffer finished (0) and for each time
  // none was there in time (1). Then the quantum is silent and the next
  // buffer plays whole when it comes: a late page delays the music and
  // drops none of it.
  $orbSoundWorklet: function() {
    class OrbSound extends AudioWorkletProcessor {
      constructor() {
        super();
        this.buffers = [];
        this.played = 0;  // frames of buffers[0]
        this.fed = false;  // once the first buffer came
        this.late = false;
        this.ended = false;
        this.port.onmessage = e => {
          if (e.data === 'end') this.ended = true;
          else this.buffers.push(e.data);
          this.fed = true;
        };
      }
      process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1];
        let i = 0;
        while (i < left.length && this.buffers.length) {
          const b = this.buffers[0];
          const n = Math.min(left.length - i, b.length / 2 - this.played);
          for (let k = 2 * this.played, end = k + 2 * n; k < end; k += 2, ++i) {
            left[i] = b[k] / 32768;
            right[i] = b[k + 1] / 32768;
          }
          this.played += n;
          if (2 * this.played === b.length) {
            this.buffers.shift();
            this.played = 0;
            this.port.postMessage(0);
          }
        }
        left.fill(0, i);
        right.fill(0, i);
        const late = this.fed && i < left.length;
        if (late && !this.late) this.port.postMessage(1);
        this.late = late;
        return !this.ended;
      }
    }
    registerProcessor('orb-sound', OrbSound);
  },

  $orbSound: {device: null},

  orb_sound_open__deps: ['$orbSound', '$orbSoundWorklet', 'malloc'],
  orb_sound_open: function(feed, frames) {
    var context = Module['audioContext'];
    if (!context || orbSound.device) return 0;
    // A ScriptProcessorNode's buffers hold a power of two from 256 frames.
    var size = 256;
    while (size < frames) size *= 2;
    var heap = _malloc(size * 4);
    // ahead: buffers queued on the audio thread, from about 43 ms at 512
    // frames; at most 16, 170 ms.
    var d = orbSound.device = {node: null, playing: false, closed: false, heap: heap, ahead: 4};
    function live() { return !d.closed && !runtimeExited && !ABORT; }
    // The next n frames of the music, as a view of the heap.
    function render(n) {
      {{{ makeDynCall('vii', 'feed') }}}(heap, n);
      return HEAP16.subarray(heap >> 1, (heap >> 1) + 2 * n);
    }
    d.post = function(count) {
      for (var i = 0; i < count && live(); ++i) {
        var samples = render(frames).slice();
        d.node.port.postMessage(samples, [samples.buffer]);
      }
    };
    if (context.audioWorklet) {
      var url = URL.createObjectURL(new Blob(['(' + orbSoundWorklet + ')()'], {type: 'text/javascript'}));
      context.audioWorklet.addModule(url).then(function() {
        if (d.closed) return;
        d.node = new AudioWorkletNode(context, 'orb-sound',
                                      {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        d.node.port.onmessage = function(e) {
          if (e.data === 0 || d.ahead < 16) d.post(1);
          if (e.data === 1) d.ahead = Math.min(16, d.ahead + 1);
        };
        d.node.connect(context.destination);
        if (d.playing) d.post(d.ahead);
      }, function(e) {
        err('orb: no sound: the sound worklet did not load: ' + e);
      }).finally(function() { URL.revokeObjectURL(url); });
    } else {
      d.post = null;
      d.node = context.createScriptProcessor(size, 0, 2);
      d.node.onaudioprocess = function(e) {
        var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
        if (!d.playing || !live()) {
          left.fill(0);
          right.fill(0);
          return;
        }
        var s = render(size);
        for (var i = 0; i < size; ++i) {
          left[i] = s[2 * i] / 32768;
          right[i] = s[2 * i + 1] / 32768;
        }
      };
      d.node.connect(context.destination);
    }
    return 1;
  },

  orb_sound_resume__deps: ['$orbSound'],
  orb_sound_resume: function() {
    var d = orbSound.device;
    if (!d || d.playing) return;
    d.playing = true;
    if (d.post && d.node) d.post(d.ahead);
  },

  orb_sound_close__deps: ['$orbSound', 'free'],
  orb_sound_close: function() {
    var d = orbSound.device;
    if (!d) return;
    d.closed = true;
    if (d.node) {
      if (d.post) {
        d.node.port.onmessage = null;
        d.node.port.postMessage('end');
      }
      d.node.disconnect();
    }
    _free(d.heap);
    orbSound.device = null;
  },
});
