// The card's line output on its way to the speakers: interleaved 16-bit
// stereo blocks arrive at the card's rate and wait in a small ring; each block
// of output plays them as they are, the context running at the card's rate
// (the page makes it so, or plays without sound). The page hears back how many frames were played, which is the
// show's master clock, the loudest sample played and the widest difference
// between the two sides (the song is in stereo).
//
// The ring runs in an audio worklet on the audio thread; where a page may not
// have one (plain http from another machine) the page loads this file as a
// script and drives the same ring from a script processor.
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
