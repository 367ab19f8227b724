// The page's glue for the browser build: a title screen with the show's name, length and
// a still while the program and the data load (with their progress), then the program
// started on a click (browsers need a gesture for sound) or at once with ?autostart where
// the browser allows sound without one. It unpacks the data package into the program's
// file system, puts its frames on the canvas at the browser's refreshes, feeds its music
// to an AudioWorklet and keeps the clock the show is paced by. The bar's buttons and the
// part list do what the keys do; a part jump or a replay starts a new instance of the
// program on the same audio output. URL parameters: ?part=NAME, ?nosound, ?autostart,
// ?stats, ?headless (the program's --headless: the virtual clock, every frame shown as
// soon as it is computed, no sound). window.quillon holds what tests and benchmarks read.
'use strict';
(function () {
    const params = new URLSearchParams(location.search);
    const $ = (id) => document.getElementById(id);
    const stage = $('stage'), canvas = $('screen'), startButton = $('start'), stateText = $('state');
    const consolePanel = $('console'), titleScreen = $('title'), endScreen = $('ended'), osd = $('osd');
    const partList = $('parts');
    const coarse = window.matchMedia('(pointer: coarse)').matches;
    const ctx = canvas.getContext('2d');
    let image = null;

    const q = window.quillon = {
        text: '', errors: '', cues: [], frames: 0, firstFrameMs: null, startedAt: null, runs: 0,
        underruns: 0, audioReports: 0, played: 0, gain: null, audioPaused: null, captureAt: 0, captured: null,
        captureFrames: [], captures: {}, ended: false,
        status: null,
        clockFrames: () => clock.frames(), rate: 48000, audioState: () => (audio ? audio.state : 'none'),
        player: { paused: false, muted: false, volume: 100, part: '', index: -1, count: 0 },
    };

    function print(line) {
        q.text += line + '\n';
        consolePanel.textContent += line + '\n';
        consolePanel.scrollTop = consolePanel.scrollHeight;
    }
    function printErr(line) {
        q.errors += line + '\n';
        console.warn(line);
        // The program says what the volume keys did; the bar shows it.
        const m = /^quillon: (?:unmuted, )?volume (\d+)%$/.exec(line);
        if (m) {
            q.player.volume = Number(m[1]);
            showPlayer(`volume ${m[1]}%`);
        }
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

    // The context is made at once where sound may start without a gesture (?autostart),
    // else in the click that starts the show; the worklet is added once and serves every
    // run of the program.
    function audioContext() {
        if (!audio && !params.has('nosound') && !params.has('headless') && window.AudioContext) {
            try {
                audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
            } catch (e) {
                printErr(`quillon: no sound (${e})`);
            }
        }
        return audio;
    }
    let worklet = null;
    function openAudio() {
        if (!worklet) worklet = openWorklet();
        return worklet;
    }
    async function openWorklet() {
        if (!audioContext()) return;
        try {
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

    // Keys as the program's player_key numbers them (platform/command/keys.h); 9 and 0
    // step the volume and Q ends the show, as in mpv and the native player.
    const keyCodes = { ' ': 0, p: 1, P: 1, ArrowRight: 2, PageDown: 3, ArrowLeft: 4, PageUp: 5, Home: 6, F12: 7,
                       PrintScreen: 8, m: 9, M: 9, '+': 10, '=': 10, 0: 10, '-': 11, 9: 11, Escape: 12, q: 12, Q: 12,
                       other: 22 };
    const keys = [];
    let held = false;   // a frame drawn ahead of its turn, not yet on the canvas
    function present() {
        if (!held) return;
        held = false;
        ctx.putImageData(image, 0, 0);
        if (++q.frames === 1) q.firstFrameMs = performance.now() - q.startedAt;
        // Tests ask for frames as the canvas holds them.
        if (q.frames === q.captureAt) q.captured = Array.from(ctx.getImageData(0, 0, image.width, image.height).data);
        if (q.captureFrames.includes(q.frames))
            q.captures[q.frames] = Array.from(ctx.getImageData(0, 0, image.width, image.height).data);
    }
    const page = {
        show(w, h) {
            canvas.width = w;
            canvas.height = h;
            image = ctx.createImageData(w, h);
            canvas.hidden = false;
        },
        hide() { canvas.hidden = true; },
        title(text) { document.title = text; titleChanged(text); },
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

    // --- Loading: the program (compiled as it arrives) and the data package, with the
    // bytes received against the sizes the build wrote down (a compressed transfer
    // counts as what it unpacks to).
    const loading = { got: { 'quillon.wasm': 0, 'quillon.data': 0 }, total: 0, done: false };
    const about = fetch('show.json').then((r) => (r.ok ? r.json() : {})).catch(() => ({}));
    function showLoading() {
        const got = loading.got['quillon.wasm'] + loading.got['quillon.data'];
        const mb = (n) => (n / 1e6).toFixed(1);
        $('loading').textContent = loading.done ? '' : loading.total
            ? `Loading ${mb(got)} of ${mb(loading.total)} MB (${Math.min(99, Math.floor(100 * got / loading.total))} %)`
            : `Loading ${mb(got)} MB`;
    }
    function counted(name, response) {
        if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
        if (!response.body) return response;
        const counter = new TransformStream({
            transform(chunk, out) {
                loading.got[name] += chunk.byteLength;
                showLoading();
                out.enqueue(chunk);
            },
        });
        return new Response(response.body.pipeThrough(counter), { headers: response.headers });
    }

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
            const r = counted('quillon.data', await fetch('quillon.data'));
            return untar(new Uint8Array(await r.arrayBuffer()));
        } catch (e) {
            printErr(`quillon: the data package: ${e.message || e}`);
            return [];
        }
    }

    // The program and the data are fetched and compiled while the title screen waits for
    // its click, so the click starts the show at once.
    const compiled = fetch('quillon.wasm').then((r) => WebAssembly.compileStreaming(counted('quillon.wasm', r)));
    compiled.catch(() => {});
    const ready = Promise.all([fetchData(), compiled.then(() => null, (e) => e)]).then(([files, error]) => {
        loading.done = true;
        showLoading();
        return { files, error };
    });

    // One instance of the program per run: a part jump or a replay starts a new one, as
    // the native program starts itself again.
    function instance() {
        return new Promise((resolve, reject) => {
            createQuillon({
                page, print, printErr, noInitialRun: true,
                onExit: finish,
                onAbort: (what) => { print(`quillon: the program failed (${what})`); finish(1); },
                instantiateWasm(imports, receive) {
                    compiled.then((m) => WebAssembly.instantiate(m, imports).then((i) => receive(i, m))).catch(reject);
                    return {};
                },
            }).then(resolve, reject);
        });
    }

    // --- What the player shows: its state in the bar and, briefly or while it lasts,
    // over the picture.
    let osdTimer = 0, partStartFrame = 0;
    function showPlayer(flash) {
        const p = q.player;
        $('pause').textContent = p.paused ? 'Resume' : 'Pause';
        $('mute').textContent = p.muted ? 'Unmute' : 'Mute';
        $('volume').textContent = p.muted ? 'muted' : `${p.volume}%`;
        if (p.index >= 0) partList.value = p.part;
        const states = [p.paused && 'paused', p.muted && 'muted'].filter(Boolean), lasting = states.join(', ');
        // A flash that is one of the lasting states is said once: "paused, muted".
        const news = states.includes(flash) ? null : flash;
        osd.textContent = news ? (lasting ? `${news} (${lasting})` : news) : lasting;
        osd.classList.toggle('held', !!lasting);
        osd.classList.add('on');
        clearTimeout(osdTimer);
        osdTimer = setTimeout(() => osd.classList.remove('on'), 1500);
    }
    // The program's title says the part, the pause and the mute: "Quillon: NAME (I/N) - paused".
    function titleChanged(text) {
        const m = /^Quillon: (\S+) \((\d+)\/(\d+)\)(.*)$/.exec(text);
        if (!m) return;
        const p = q.player, part = m[1];
        const flash = part !== p.part ? `${m[2]}/${m[3]} ${part}` : null;
        if (part !== p.part) partStartFrame = q.frames;
        Object.assign(p, { part, index: Number(m[2]) - 1, count: Number(m[3]),
                           paused: m[4].includes(' - paused'), muted: m[4].includes(' - muted') });
        for (const b of ['pause', 'mute', 'quieter', 'louder']) $(b).disabled = false;
        partList.disabled = false;
        setState(`${m[2]}/${m[3]} ${part}` + (coarse ? '' : '  (Space, M, + and -, Left and Right, Esc)'));
        showPlayer(flash || (p.paused ? 'paused' : p.muted ? 'muted' : null));
    }

    // --- Runs.
    let parts = [], running = false, next = null, nextPaused = false, files = [];
    function runArgs(part, paused) {
        const args = ['--data', '/data'];
        if (part) args.push('--part', part);
        if (params.has('nosound')) args.push('--nosound');
        if (params.has('stats')) args.push('--stats');
        if (params.has('headless')) args.push('--headless', '--nosound');
        if (q.runs > 0 && q.player.muted) args.push('--mute');
        if (q.runs > 0) args.push('--volume', String(q.player.volume));
        if (paused) args.push('--paused');   // a jump made while paused lands paused
        return args;
    }

    function finish(status) {
        if (!running) return;
        running = false;
        q.ended = true;
        q.status = status;
        canvas.hidden = true;
        if (next !== null && status === 0) {
            // Out of the old instance's exit first.
            const part = next;
            next = null;
            setTimeout(() => run(part, nextPaused), 0);
            return;
        }
        next = null;
        for (const b of ['pause', 'mute', 'quieter', 'louder']) $(b).disabled = true;
        $('ended-text').textContent = status === 0 ? 'The show has ended.' : `The show stopped (exit status ${status}).`;
        endScreen.hidden = false;
        setState(status === 0 ? 'The show has ended.' : `The show stopped (exit status ${status}).`);
        if (status !== 0) consolePanel.hidden = false;
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    }

    async function run(part, paused = false) {
        running = true;
        clock.hold('paused', false);   // the new run pauses itself if it is to
        Object.assign(q, { ended: false, status: null, frames: 0, cues: [], firstFrameMs: null, captured: null, captures: {} });
        q.startedAt = performance.now();
        titleScreen.hidden = true;
        endScreen.hidden = true;
        let program;
        try {
            program = await instance();
        } catch (e) {
            print(`quillon: the program could not be loaded (${e.message || e})`);
            finish(1);
            return;
        }
        const args = runArgs(part, paused);
        ++q.runs;
        program.FS.mkdir('/data');
        for (const f of files) program.FS.writeFile('/data/' + f.name, f.data);
        try {
            program.callMain(args);
        } catch (e) {
            if (!(e && e.name === 'ExitStatus')) { print(`quillon: ${e}`); finish(1); }
        }
    }

    let starting = false;
    async function start() {
        if (starting) return;
        starting = true;
        startButton.disabled = true;
        audioContext();
        if (audio) audio.resume();   // in the gesture, where there is one
        const [loaded] = await Promise.all([ready, openAudio()]);
        if (loaded.error) {
            running = true;
            titleScreen.hidden = true;
            print(`quillon: the program could not be loaded (${loaded.error.message || loaded.error})`);
            finish(1);
            return;
        }
        files = loaded.files;
        run(params.get('part'));
    }

    // A jump ends this run (as Esc does) and starts the part in a new one.
    function jump(index) {
        if (!running || q.player.index < 0 || index < 0 || index >= parts.length) return;
        next = parts[index].name;
        nextPaused = q.player.paused;
        keys.push(keyCodes.Escape);
    }

    function toggleFullscreen() {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else stage.requestFullscreen().catch(() => {});
    }

    const partKeys = {
        ArrowRight: () => q.player.index + 1, PageDown: () => q.player.index + 1, Home: () => 0,
        // Again within 2 s of a part's start goes one part back, as in the native player.
        ArrowLeft: () => q.player.index - ((q.frames - partStartFrame) / 70 < 2 && q.player.index > 0 ? 1 : 0),
    };
    partKeys.PageUp = partKeys.ArrowLeft;
    document.addEventListener('keydown', (e) => {
        if (e.ctrlKey || e.metaKey || e.altKey) return;   // the browser's own (zoom, tabs)
        if (e.key === 'F11' || ((e.key === 'f' || e.key === 'F') && starting)) {
            e.preventDefault();
            toggleFullscreen();
            return;
        }
        if (!starting) {
            if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); start(); }
            return;
        }
        if (!running) return;
        e.preventDefault();
        if (e.key in partKeys) jump(partKeys[e.key]());
        else keys.push(e.key in keyCodes ? keyCodes[e.key] : keyCodes.other);
    });
    // A hidden tab gets no refreshes: the show and its music hold where they are and go
    // on from there when it is shown again.
    document.addEventListener('visibilitychange', () => clock.hold('hidden', document.hidden));
    $('fullscreen').addEventListener('click', toggleFullscreen);
    const press = (code) => () => { if (running) keys.push(code); };
    $('pause').addEventListener('click', press(keyCodes.p));
    $('mute').addEventListener('click', press(keyCodes.m));
    $('quieter').addEventListener('click', press(keyCodes['-']));
    $('louder').addEventListener('click', press(keyCodes['+']));
    partList.addEventListener('change', () => {
        if (running) jump(parts.findIndex((p) => p.name === partList.value));
        else if (q.ended) run(partList.value);
    });
    $('console-toggle').addEventListener('click', () => { consolePanel.hidden = !consolePanel.hidden; });
    $('replay').addEventListener('click', () => { if (!running) run(params.get('part')); });
    startButton.addEventListener('click', start);
    // Small screens keep the picture: the program's text is folded away until asked for.
    consolePanel.hidden = window.matchMedia('(max-width: 700px), (max-height: 500px)').matches;

    about.then((show) => {
        const name = show.name || 'Quillon';
        $('name').textContent = name.toUpperCase();
        if (show.seconds) $('length').textContent = `${Math.floor(show.seconds / 60)} min ${Math.round(show.seconds % 60)} s`;
        parts = show.parts || [];
        for (const p of parts) partList.add(new Option(`${p.name}: ${p.about}`, p.name));
        partList.disabled = true;
        if (show.bytes) loading.total = (show.bytes['quillon.wasm'] || 0) + (show.bytes['quillon.data'] || 0);
        if (show.source) {
            const a = document.createElement('a');
            a.href = show.source;
            a.textContent = 'The source';
            $('source').append(' ', a, '.');
        }
        showLoading();
    });

    const hint = coarse ? 'Tap Play.' : 'Press Play (or Enter). F11: full screen, Esc: end.';
    if (params.has('autostart')) {
        // Sound starts without a gesture only where the browser allows it; elsewhere the
        // title screen waits for the click rather than playing a silent show.
        const allowed = params.has('nosound') || params.has('headless') ||
            (audioContext() && (audio.state === 'running' ||
                                (navigator.getAutoplayPolicy && navigator.getAutoplayPolicy(audio) === 'allowed')));
        if (allowed) start();
        else setState('The browser plays sound only after a click or a key: ' + hint);
    } else {
        setState(hint);
    }
})();
