// The page's glue for the browser build: starts the program on a click (browsers need
// a gesture for sound) or at once with ?autostart, unpacks the data package into the
// program's file system, draws its frames into the canvas, feeds its music to an
// AudioWorklet and keeps the clock the show is paced by. URL parameters: ?part=NAME,
// ?nosound, ?autostart, ?stats, ?headless (the program's --headless: the virtual clock,
// every frame shown as soon as it is computed, no sound). window.quillon holds what
// tests and benchmarks read.
'use strict';
(function () {
    const params = new URLSearchParams(location.search);
    const stage = document.getElementById('stage');
    const canvas = document.getElementById('screen');
    const startButton = document.getElementById('start');
    const stateText = document.getElementById('state');
    const consolePanel = document.getElementById('console');
    const ctx = canvas.getContext('2d');
    let image = null;

    const q = window.quillon = {
        text: '', errors: '', cues: [], frames: 0, firstFrameMs: null, startedAt: null,
        underruns: 0, audioReports: 0, played: 0, gain: null, audioPaused: null, captureAt: 0, captured: null, ended: false,
        status: null,
        clockFrames: () => clock.frames(), rate: 48000, audioState: () => (audio ? audio.state : 'none'),
    };

    function print(line) {
        q.text += line + '\n';
        consolePanel.textContent += line + '\n';
        consolePanel.scrollTop = consolePanel.scrollHeight;
    }
    function printErr(line) {
        q.errors += line + '\n';
        console.warn(line);
    }
    function setState(text) { stateText.textContent = text; }

    // --- The clock: frames of music played. From the worklet's count while it plays,
    // carried on between its reports by the context's own frame clock; on the wall clock
    // with ?nosound, after the music stopped, or when the browser does not run the audio
    // (it never holds the show up). It holds still while the show is paused or the tab
    // is hidden, and never runs back.
    let audio = null, node = null;
    const clock = {
        started: false, stopped: false, holds: new Set(), heard: 0, heardAt: 0, reportedAt: 0,
        wallBase: 0, wallFrom: 0, onWall: true, last: 0,
        frames() {
            if (!this.started) return 0;
            const now = performance.now();
            if (!this.onWall && now - this.reportedAt > 250) this.toWall(this.heard, this.reportedAt);
            let f;
            if (this.holds.size) f = this.onWall ? this.wallFrom : this.heard;
            else if (this.onWall) f = this.wallFrom + (now - this.wallBase) * q.rate / 1000;
            else f = this.heard + Math.min(Math.max(audio.currentTime * audio.sampleRate - this.heardAt, 0), q.rate / 10);
            this.last = Math.max(this.last, f);
            return this.last;
        },
        toWall(from, at) { this.onWall = true; this.wallFrom = from; this.wallBase = at; },
        hold(why, on) {
            if (this.holds.has(why) === on) return;
            const now = this.frames();
            const was = this.holds.size > 0;
            if (on) this.holds.add(why); else this.holds.delete(why);
            if (!this.onWall) this.heard = now;
            this.toWall(now, performance.now());
            if (node && was !== this.holds.size > 0) node.port.postMessage({ type: this.holds.size ? 'pause' : 'resume' });
        },
    };

    async function openAudio() {
        if (params.has('nosound') || !window.AudioContext) return;
        try {
            if (!audio) audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
            await audio.audioWorklet.addModule('audio_worklet.js');
            node = new AudioWorkletNode(audio, 'quillon-queue', { numberOfInputs: 0, outputChannelCount: [2] });
            node.connect(audio.destination);
            node.port.onmessage = (e) => {
                if (!clock.started || clock.stopped) return;
                clock.heard = e.data.played;
                clock.heardAt = e.data.at;
                clock.reportedAt = performance.now();
                q.underruns = e.data.underruns;
                q.played = e.data.played;   // as the worklet plays it
                q.gain = e.data.gain;
                q.audioPaused = e.data.paused;
                ++q.audioReports;
                clock.onWall = false;
            };
            audio.resume();   // not awaited: without a gesture it may never resolve
            q.rate = audio.sampleRate;
        } catch (e) {
            printErr(`quillon: no sound (${e})`);
            audio = node = null;
        }
    }

    // One channel for the page's life: a yield that lets the browser take input and
    // messages without waiting for a refresh (a channel per yield is never collected).
    const yieldChannel = new MessageChannel();
    const yielded = [];
    yieldChannel.port1.onmessage = () => yielded.shift()();
    function yieldOnce() {
        return new Promise((resolve) => {
            yielded.push(resolve);
            yieldChannel.port2.postMessage(0);
        });
    }
    const refresh = () => new Promise((resolve) => requestAnimationFrame(resolve));

    // Keys in the order of the program's player_key.
    const keyCodes = { ' ': 0, p: 1, P: 1, ArrowRight: 2, PageDown: 3, ArrowLeft: 4, PageUp: 5, Home: 6, F12: 7,
                       PrintScreen: 8, m: 9, M: 9, '+': 10, '=': 10, '-': 11, Escape: 12 };
    const keys = [];
    let held = false;   // a frame drawn ahead of its turn, not yet on the canvas
    function present() {
        if (!held) return;
        held = false;
        ctx.putImageData(image, 0, 0);
        if (++q.frames === 1) q.firstFrameMs = performance.now() - q.startedAt;
        // Tests ask for one frame as the canvas holds it.
        if (q.frames === q.captureAt) q.captured = Array.from(ctx.getImageData(0, 0, image.width, image.height).data);
    }
    const page = {
        show(w, h) {
            canvas.width = w;
            canvas.height = h;
            image = ctx.createImageData(w, h);
            canvas.style.display = 'block';
        },
        hide() { canvas.style.display = 'none'; },
        draw(rgba, w, h, atItsTurn) {
            if (!image || image.width !== w || image.height !== h) page.show(w, h);
            image.data.set(rgba);
            held = true;
            if (!atItsTurn) present();
        },
        async waitUntil(dueMs) {
            // Frame n's turn is (n - 1) / 70 s of music. Frames are put on the canvas in
            // the browser's refresh callback, each refresh showing the newest frame whose
            // turn has come, and the page sleeps until then. A frame already late is put
            // at once and the browser only gets a turn, so a slow machine drops no music.
            if (dueMs <= 0 || !clock.started) {
                present();
                return yieldOnce();
            }
            if (clock.frames() * 1000 / q.rate >= dueMs) {
                present();
                return yieldOnce();
            }
            do await refresh(); while (clock.frames() * 1000 / q.rate < dueMs);
            present();
        },
        takeKey() { return keys.length ? keys.shift() : -1; },
        audioRate() { return q.rate; },
        audioStart() {
            clock.started = true;
            clock.stopped = false;
            clock.heard = 0;
            clock.last = 0;
            clock.toWall(0, performance.now());
            if (node) node.port.postMessage({ type: 'start' });
        },
        audioStop() {
            if (!clock.started) return;
            // The fade-out after the music goes on by the wall clock from where it stopped.
            clock.toWall(clock.frames(), performance.now());
            clock.stopped = true;
            if (node) node.port.postMessage({ type: 'stop' });
        },
        audio(samples) {
            if (node) node.port.postMessage({ type: 'data', samples }, [samples.buffer]);
        },
        audioPause(paused) { clock.hold('paused', paused); },
        audioVolume(volume) {
            // Squared, so equal steps sound like equal steps, as in the native kit.
            if (node) node.port.postMessage({ type: 'volume', gain: (volume * volume) / 10000 });
        },
        audioClock() { return clock.frames(); },
        cue(value, presented, frame) { q.cues.push({ value, presented, frame }); },
    };

    // --- The data package: a ustar archive of the data directory. A damaged one gives
    // the files before the damage (a cut file cut short), so the program itself meets
    // the missing or short file and says so, as it would with such a directory.
    function untar(bytes) {
        const files = [];
        const text = (a, b) => String.fromCharCode(...bytes.subarray(a, b)).replace(/\0.*$/s, '');
        for (let at = 0; at + 512 <= bytes.length;) {
            const full = text(at, at + 100);
            if (!full) break;
            const name = full.replace(/^\.\//, '');
            let sum = 0;
            for (let i = 0; i < 512; ++i) sum += i >= 148 && i < 156 ? 32 : bytes[at + i];
            if (parseInt(text(at + 148, at + 156).trim(), 8) !== sum) break;
            const size = parseInt(text(at + 124, at + 136).trim(), 8);
            const type = String.fromCharCode(bytes[at + 156]);
            const data = bytes.subarray(at + 512, Math.min(at + 512 + size, bytes.length));
            if ((type === '0' || type === '\0') && name && !name.includes('/') && !name.startsWith('.')) files.push({ name, data });
            if (data.length < size) break;
            at += 512 + Math.ceil(size / 512) * 512;
        }
        return files;
    }

    async function fetchData() {
        try {
            const r = await fetch('quillon.data');
            if (!r.ok) { printErr(`quillon: the data package: ${r.status} ${r.statusText}`); return []; }
            return untar(new Uint8Array(await r.arrayBuffer()));
        } catch (e) {
            printErr(`quillon: the data package: ${e}`);
            return [];
        }
    }

    function finish(status) {
        q.ended = true;
        q.status = status;
        canvas.style.display = 'none';
        setState(status === 0 ? 'The show has ended.' : `The show stopped (exit status ${status}).`);
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    }

    // The program and the data are fetched and compiled while the page waits for its
    // click, so the click starts the show at once.
    const ready = Promise.all([
        fetchData(),
        createQuillon({
            page, print, printErr, noInitialRun: true,
            onExit: finish,
            onAbort: (what) => { print(`quillon: the program failed (${what})`); finish(1); },
        }).then((program) => ({ program }), (e) => ({ error: e })),
    ]);

    let starting = false;
    async function start() {
        if (starting) return;
        starting = true;
        q.startedAt = performance.now();
        startButton.style.display = 'none';
        setState('Loading...');
        const [[files, loaded]] = await Promise.all([ready, openAudio()]);
        if (loaded.error) {
            print(`quillon: the program could not be loaded (${loaded.error})`);
            finish(1);
            return;
        }
        const program = loaded.program;
        const args = ['--data', '/data'];
        if (params.get('part')) args.push('--part', params.get('part'));
        if (params.has('nosound')) args.push('--nosound');
        if (params.has('stats')) args.push('--stats');
        if (params.has('headless')) args.push('--headless', '--nosound');
        program.FS.mkdir('/data');
        for (const f of files) program.FS.writeFile('/data/' + f.name, f.data);
        setState('Playing. F11: full screen, Esc: end.');
        try {
            program.callMain(args);
        } catch (e) {
            if (!(e && e.name === 'ExitStatus')) { print(`quillon: ${e}`); finish(1); }
        }
    }

    // The program's exit unwinds through the browser's event loop: that is no error.
    window.addEventListener('error', (e) => { if (e.error && e.error.name === 'ExitStatus') e.preventDefault(); });

    function toggleFullscreen() {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else stage.requestFullscreen().catch(() => {});
    }

    document.addEventListener('keydown', (e) => {
        if (e.key === 'F11') { e.preventDefault(); toggleFullscreen(); return; }
        if (!q.startedAt || q.ended) return;
        keys.push(e.key in keyCodes ? keyCodes[e.key] : 13);
        e.preventDefault();
    });
    // A hidden tab gets no refreshes: the show and its music hold where they are and go
    // on from there when it is shown again.
    document.addEventListener('visibilitychange', () => clock.hold('hidden', document.hidden));
    document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
    startButton.addEventListener('click', start);
    if (params.has('autostart')) start();
})();
