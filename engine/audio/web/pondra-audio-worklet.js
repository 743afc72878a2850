// The page's sound output on the audio thread: an AudioWorkletProcessor that
// plays the blocks the game's mixer renders ahead on the page's main thread
// (engine/audio/web/WebAudioDevice.cpp). The page has no shared memory, so the
// blocks come over the node's port: each a Float32Array of planar stereo (the
// left channel's frames, then the right's), transferred. The processor plays
// them in order from a bounded queue and outputs silence when the queue runs
// dry. It reports what it has taken from the queue about every kReportFrames
// frames (and at once when it runs dry), handing the emptied blocks back for
// the main side to fill again:
//   {consumed, played, dropped, underruns, starved, queued, peak, spent: [ArrayBuffer]}
// consumed = played + dropped, in frames since the node was made; the main
// side's lead is what it has sent less `consumed`.

// The queue's bound: a main side that keeps its lead never comes near it; a
// block past it drops the oldest (counted as consumed, so the main side's
// count of what is queued stays right).
const kMaxQueuedBlocks = 32;
const kMaxBlockFrames = 16384;
const kReportFrames = 1024;
const kMaxSpent = 16;

class PondraOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];      // planar stereo blocks, oldest first
    this.offset = 0;      // frames of queue[0] already played
    this.queuedFrames = 0;
    this.consumed = 0;
    this.played = 0;
    this.dropped = 0;
    this.underruns = 0;   // times the queue ran dry after sound had begun
    this.starved = 0;     // frames of silence output since then
    this.peak = 0;        // loudest sample played since the last report
    this.started = false; // a block has been played
    this.dry = false;
    this.sinceReport = 0;
    this.spent = [];
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(block) {
    if (!(block instanceof Float32Array) || block.length < 2 || block.length % 2 || block.length > 2 * kMaxBlockFrames) return;
    this.queue.push(block);
    this.queuedFrames += block.length / 2;
    while (this.queue.length > kMaxQueuedBlocks) {
      const old = this.queue.shift();
      const left = old.length / 2 - this.offset;
      this.offset = 0;
      this.queuedFrames -= left;
      this.dropped += left;
      this.consumed += left;
      this.recycle(old);
    }
  }

  recycle(block) {
    if (this.spent.length < kMaxSpent) this.spent.push(block.buffer);
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const n = left.length;
    let i = 0;
    let peak = this.peak;
    while (i < n && this.queue.length) {
      const block = this.queue[0];
      const frames = block.length / 2;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; k++) {
        const l = block[this.offset + k];
        const r = block[frames + this.offset + k];
        left[i + k] = l;
        if (right) right[i + k] = r;
        const a = Math.max(Math.abs(l), Math.abs(r));
        if (a > peak) peak = a;
      }
      i += take;
      this.offset += take;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
        this.recycle(block);
      }
    }
    this.peak = peak;
    this.queuedFrames -= i;
    this.played += i;
    this.consumed += i;
    if (i > 0) this.started = true;
    let wentDry = false;
    if (i < n) {
      left.fill(0, i);
      if (right) right.fill(0, i);
      if (this.started) {
        this.starved += n - i;
        if (!this.dry) { this.underruns++; wentDry = true; }
      }
      this.dry = true;
    } else {
      this.dry = false;
    }
    this.sinceReport += n;
    if (wentDry || this.sinceReport >= kReportFrames) this.report();
    return true;
  }

  report() {
    const spent = this.spent;
    this.spent = [];
    this.sinceReport = 0;
    this.port.postMessage({ consumed: this.consumed, played: this.played, dropped: this.dropped, underruns: this.underruns,
                            starved: this.starved, queued: this.queuedFrames, peak: this.peak, spent }, spent);
    this.peak = 0;
  }
}

registerProcessor("pondra-output", PondraOutput);
