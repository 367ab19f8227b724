// The page's audio queue: blocks of interleaved 16-bit stereo from the program, played
// in order. It reports the frames played (the show's clock) with the context's frame
// they were counted at, the render quanta that found the queue short (underruns) while
// the music was on, and the gain and pause it plays with: every few quanta (the page
// carries the count on by the context's clock in between) and at once on a change.
class QuillonQueue extends AudioWorkletProcessor {
    constructor() {
        super();
        this.blocks = [];
        this.offset = 0;       // frames of blocks[0] already played
        this.played = 0;
        this.underruns = 0;
        this.on = false;       // between start and stop
        this.fed = false;      // a block has come since start
        this.paused = false;   // holds its place: silence, no clock, no underruns
        this.gain = 1;         // the volume as heard; the queue holds the music as recorded
        this.quanta = 0;
        this.next = 0;         // the context's frame after the last quantum rendered
        this.port.onmessage = (e) => {
            const m = e.data;
            if (m.type === 'data') {
                this.blocks.push(m.samples);
                this.fed = true;
            } else if (m.type === 'start') {
                this.blocks = []; this.offset = 0; this.played = 0; this.on = true; this.fed = false;
            } else if (m.type === 'volume') {
                this.gain = m.gain;
            } else if (m.type === 'pause') {
                this.paused = true;
            } else if (m.type === 'resume') {
                this.paused = false;
            } else if (m.type === 'stop') {
                this.blocks = []; this.offset = 0; this.on = false;
            }
            if (this.on && m.type !== 'data') this.report();
        };
    }

    process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
        if (this.paused) {   // outputs start silent
            this.tick();
            return true;
        }
        let i = 0;
        while (i < left.length && this.blocks.length) {
            const b = this.blocks[0];
            const frames = b.length / 2;
            while (i < left.length && this.offset < frames) {
                left[i] = (b[2 * this.offset] / 32768) * this.gain;
                right[i] = (b[2 * this.offset + 1] / 32768) * this.gain;
                ++i; ++this.offset;
            }
            if (this.offset === frames) { this.blocks.shift(); this.offset = 0; }
        }
        if (this.on) this.played += i;
        if (i < left.length) {
            if (this.on && this.fed) ++this.underruns;
            left.fill(0, i);
            if (right !== left) right.fill(0, i);
        }
        this.tick();
        return true;
    }

    tick() {
        this.next = currentFrame + 128;   // played counts up to there
        if (this.on && ++this.quanta % 8 === 0) this.report();
    }

    report() {
        this.port.postMessage({ played: this.played, at: this.next, underruns: this.underruns,
                                gain: this.gain, paused: this.paused });
    }
}
registerProcessor('quillon-queue', QuillonQueue);
