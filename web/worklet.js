// The AudioWorklet of the page's sound (audio/websnd.cpp): plays the
// demo's blocks of 1102 samples one after another and says when it has
// played one, so that the demo knows how many it holds. Runs in the audio
// thread: audio.js loads this function's text as the worklet's module. With
// hashing on it also reports each block's hash (32-bit FNV-1a over the
// samples' bytes) as it arrives, for the page's sound check.
function quonWorklet() {
  class QuonBlocks extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.queue = [];
      this.offset = 0;
      this.hashing = !!options.processorOptions.hashing;
      this.port.onmessage = (event) => {
        const block = event.data;
        this.queue.push(block.samples);
        if (this.hashing) this.port.postMessage({ index: block.index, hash: QuonBlocks.hash(block.samples) });
      };
    }

    static hash(samples) {
      let h = 0x811c9dc5;
      for (let i = 0; i < samples.length; i++) {
        const v = samples[i] & 0xFFFF;
        h = Math.imul(h ^ (v & 0xFF), 16777619);
        h = Math.imul(h ^ (v >> 8), 16777619);
      }
      return h >>> 0;
    }

    process(inputs, outputs) {
      const out = outputs[0][0];
      let i = 0;
      let played = 0;
      while (i < out.length && this.queue.length) {
        const block = this.queue[0];
        const n = Math.min(out.length - i, block.length - this.offset);
        for (let k = 0; k < n; k++) out[i + k] = block[this.offset + k] / 32768;
        i += n;
        this.offset += n;
        if (this.offset === block.length) {
          this.queue.shift();
          this.offset = 0;
          played += 1;
        }
      }
      out.fill(0, i);   // nothing queued: silence until the next block
      if (played) this.port.postMessage({ played: played });
      return true;
    }
  }
  registerProcessor('quon-blocks', QuonBlocks);
}
