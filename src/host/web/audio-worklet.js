// The card's line output on its way to the speakers: interleaved 16-bit
// stereo blocks arrive at the card's rate and wait in a small ring; each block
// of output plays them as they are, the context running at the card's rate.
// The page hears back how many frames were played, which is the show's master
// clock, the loudest sample played and the widest difference between the two
// sides (the song is in stereo).
//
// The ring runs in an audio worklet on the audio thread; where a page may not
// have one (plain http from another machine) the page loads this file as a
// script and drives the same ring from a script processor. Where the browser
// runs no context at the card's rate, the page plays the blocks through the
// context's own rate conversion instead (OddballBuffers, below), with reports
// of the same shape.
const RING_FRAMES = 32768;     // about one second at the card's rate
const REPORT_FRAMES = 2048;    // output frames between two reports (the show's clock runs on between them)
// A run starts playing once this much has arrived: a browser that takes its
// output in large blocks would otherwise find the first small block gone
// halfway through its first one, and play a gap at once.
const START_FRAMES = 2048;

class OddballRing {
  constructor() {
    this.left = new Float32Array(RING_FRAMES);
    this.right = new Float32Array(RING_FRAMES);
    this.run = 0;
    this.rate = 1;        // the card's, of the frames in the ring
    this.restart(0);
  }

  restart(run) {
    this.run = run;
    this.read = 0;        // frames taken from the ring since the start (whole)
    this.write = 0;       // frames put into the ring since the start
    this.started = false; // START_FRAMES have arrived in this run
    this.received = this.dropped = this.underruns = this.peak = this.side = this.sinceReport = 0;
    this.playedSeconds = 0;   // of the card's sound: output frames played from the ring, and frames dropped
  }

  // { reset: run } before a new run, else { rate, samples }.
  receive(m) {
    if (m.reset !== undefined) {
      this.restart(m.reset);
      return;
    }
    this.rate = m.rate;
    const s = m.samples;
    const n = s.length >> 1;
    for (let i = 0; i < n; ++i) {
      const at = (this.write + i) % RING_FRAMES;
      this.left[at] = s[2 * i] / 32768;
      this.right[at] = s[2 * i + 1] / 32768;
    }
    this.write += n;
    this.received += n;
    // A full ring loses its oldest frames; they count as played, so the
    // clock stays with what is heard.
    const over = this.write - this.read - (RING_FRAMES - 1);
    if (over > 0) {
      this.read += over;
      this.dropped += over;
      this.playedSeconds += over / m.rate;
    }
  }

  // Fills one block of output; returns a report when one is due.
  render(l, r) {
    let peak = this.peak, side = this.side, fed = 0;
    if (!this.started) this.started = this.write - this.read >= START_FRAMES;
    for (let i = 0; i < l.length; ++i) {
      if (!this.started) {
        l[i] = r[i] = 0;
        continue;
      }
      if (this.write === this.read) {   // nothing to play: silence
        l[i] = r[i] = 0;
        if (this.received > 0) ++this.underruns;
        continue;
      }
      const at = this.read % RING_FRAMES;
      const vl = this.left[at], vr = this.right[at];
      l[i] = vl;
      r[i] = vr;
      ++fed;
      ++this.read;
      peak = Math.max(peak, Math.abs(vl), Math.abs(vr));
      side = Math.max(side, Math.abs(vl - vr));
    }
    this.peak = peak;
    this.side = side;
    this.playedSeconds += fed / this.rate;
    this.sinceReport += l.length;
    if (this.sinceReport < REPORT_FRAMES) return null;
    this.sinceReport = 0;
    return {
      run: this.run, played: this.read, playedSeconds: this.playedSeconds, received: this.received, dropped: this.dropped,
      underruns: this.underruns, peak: this.peak, side: this.side,
    };
  }
}

// Where the context runs at another rate than the card's: each block becomes
// an AudioBuffer at the card's rate, played by a buffer source that starts on
// the context's clock where the one before it ends, and the browser converts
// the rate as it plays them. What has been played is read from the context's
// clock against the blocks' start times, in frames and seconds of the card's
// rate as the ring counts them; a block that arrives too late to follow the
// one before starts a little after now, and the silence between counts as
// underruns. Nothing is dropped: the show sends only its lead ahead.
const LATE_SECONDS = 0.02;   // a block due sooner than this after the context's time is late

class OddballBuffers {
  // `output`: the node the sources play into.
  constructor(context, output) {
    this.context = context;
    this.output = output;
    this.blocks = [];
    this.restart(0);
  }

  restart(run) {
    for (const b of this.blocks) b.source.stop();
    this.run = run;
    this.blocks = [];     // scheduled and not yet over: { at, frames, rate, peak, side, source }
    this.end = -1;        // the context's time at which the last block scheduled ends (none yet: -1)
    this.played = this.playedSeconds = 0;   // of the blocks over
    this.received = this.dropped = this.underruns = this.peak = this.side = 0;
  }

  // { reset: run } before a new run, else { rate, samples }.
  receive(m) {
    if (m.reset !== undefined) {
      this.restart(m.reset);
      return;
    }
    const s = m.samples;
    const n = s.length >> 1;
    if (n === 0) return;
    const buffer = this.context.createBuffer(2, n, m.rate);
    const l = buffer.getChannelData(0), r = buffer.getChannelData(1);
    let peak = 0, side = 0;
    for (let i = 0; i < n; ++i) {
      l[i] = s[2 * i] / 32768;
      r[i] = s[2 * i + 1] / 32768;
      peak = Math.max(peak, Math.abs(l[i]), Math.abs(r[i]));
      side = Math.max(side, Math.abs(l[i] - r[i]));
    }
    const soon = this.context.currentTime + LATE_SECONDS;
    let at = this.end;
    if (at < 0) {
      // The run's first block waits as long as the ring waits for its start.
      at = this.context.currentTime + START_FRAMES / m.rate;
    } else if (at < soon) {
      this.underruns += Math.round((soon - at) * m.rate);
      at = soon;
    }
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.output);
    source.start(at);
    this.blocks.push({ at, frames: n, rate: m.rate, peak, side, source });
    this.end = at + n / m.rate;
    this.received += n;
  }

  // What has been played by the context's time `now`, as the ring reports it.
  report(now) {
    while (this.blocks.length && this.blocks[0].at + this.blocks[0].frames / this.blocks[0].rate <= now) {
      const b = this.blocks.shift();
      this.played += b.frames;
      this.playedSeconds += b.frames / b.rate;
      this.heard(b);
    }
    let played = this.played, playedSeconds = this.playedSeconds;
    const b = this.blocks[0];
    if (b && b.at < now) {
      const f = Math.min(b.frames, Math.floor((now - b.at) * b.rate));
      played += f;
      playedSeconds += f / b.rate;
      this.heard(b);
    }
    return {
      run: this.run, played, playedSeconds, received: this.received, dropped: this.dropped,
      underruns: this.underruns, peak: this.peak, side: this.side,
    };
  }

  heard(block) {
    this.peak = Math.max(this.peak, block.peak);
    this.side = Math.max(this.side, block.side);
  }
}

if (typeof registerProcessor === 'function') {
  registerProcessor('oddball-output', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.ring = new OddballRing();
      this.port.onmessage = (e) => this.ring.receive(e.data);
    }

    process(inputs, outputs) {
      const out = outputs[0];
      const report = this.ring.render(out[0], out[1] || out[0]);
      if (report) this.port.postMessage(report);
      return true;
    }
  });
}
