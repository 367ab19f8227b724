// The page in Debian's Chromium (headless, driven by puppeteer-core), served from
// 127.0.0.1: the show as the native program plays it, its clock, its cues, its keys,
// and what it does with a missing or damaged data package or program.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../platform/web/serve.js');
const { nativeBin, dataDir, webDir, cueFrames, decodePng } = require('./common.js');

const site = path.join(webDir, 'site');
let browser;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-page-'));

before(async () => {
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium', headless: true, protocolTimeout: 600000,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
});
after(async () => {
    if (browser) await browser.close();
    if (pulse) pulse.child.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
});

function native(args) {
    const r = spawnSync(nativeBin, ['--headless', '--nosound', ...args],
                        { cwd: scratch, encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
    return { status: r.status, out: r.stdout, err: r.stderr };
}

function listen(dir) {
    return new Promise((resolve) => serve(dir, 0, (server, url) => resolve({ server, url })));
}

// Opens the page of dir at query (in browser b); any error on the page, the program's
// own exit among them, fails the test.
async function open(dir, query, b = browser) {
    const { server, url } = await listen(dir);
    const page = await b.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(url + query);
    return { page, errors, close: async () => { await page.close(); server.close(); } };
}

// The browsers a visitor brings, as they come: sound only after a gesture.
const visitors = [
    ['Chromium', { executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] }],
    ['Firefox ESR', { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true }],
];
// A sound server of the test's own (PulseAudio with a null sink: no sound card) for the
// browsers to play to; Firefox runs no audio without one.
let pulse = null;
async function soundServer() {
    if (pulse) return pulse.env;
    const dir = fs.mkdtempSync(path.join(scratch, 'pulse-'));
    const socket = path.join(dir, 'native');
    const child = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
                                       '--load=module-null-sink sink_name=quillon',
                                       `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
                        { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir }, stdio: 'ignore' });
    pulse = { child, env: { ...process.env, PULSE_SERVER: `unix:${socket}` } };
    while (!fs.existsSync(socket)) {
        if (child.exitCode !== null) throw new Error(`pulseaudio ended (${child.exitCode})`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return pulse.env;
}

async function eachVisitor(body) {
    const env = await soundServer();
    for (const [name, options] of visitors) {
        const b = await puppeteer.launch({ protocolTimeout: 600000, env, ...options });
        try {
            await body(b, name);
        } finally {
            await b.close();
        }
    }
}

// A copy of the site with the data package replaced or left out (copies: the server
// follows no link out of the site it serves).
function siteWith(name, replace) {
    const dir = path.join(scratch, name);
    fs.mkdirSync(dir);
    for (const f of fs.readdirSync(site)) if (!(f in replace)) fs.copyFileSync(path.join(site, f), path.join(dir, f));
    for (const [f, bytes] of Object.entries(replace)) if (bytes) fs.writeFileSync(path.join(dir, f), bytes);
    return dir;
}

// Waits for the show to end, failing when its frames stop moving for stall_ms (a hang)
// rather than after a guess at how long a loaded machine needs.
async function waitEnded(page, stallMs) {
    let last = -1, since = Date.now();
    for (;;) {
        const s = await page.evaluate(() => ({ ended: window.quillon.ended, frames: window.quillon.frames,
                                               cues: window.quillon.cues.length }));
        if (s.ended) return;
        if (s.frames !== last) {
            last = s.frames;
            since = Date.now();
        } else if (Date.now() - since > stallMs) {
            throw new Error(`the show stopped moving at frame ${s.frames} after ${s.cues} cues`);
        }
        await new Promise((resolve) => setTimeout(resolve, 1000));
    }
}

function canvasEqualsShot(rgba, shot) {
    const { width, height, rgb } = decodePng(fs.readFileSync(shot));
    assert.strictEqual(rgba.length, width * height * 4);
    for (let i = 0; i < width * height; ++i) {
        if (rgba[4 * i] !== rgb[3 * i] || rgba[4 * i + 1] !== rgb[3 * i + 1] || rgba[4 * i + 2] !== rgb[3 * i + 2])
            return `pixel ${i % width},${Math.floor(i / width)} differs`;
    }
    return '';
}

// With sound, on the worklet's clock: every cue after the frame it comes after natively,
// and the frame after each cue (the first it takes effect on) the native one.
test('the whole show in the page with sound: native frames, each cue on its native frame', { timeout: 1200000 }, async () => {
    const first = native(['--data', dataDir, '--stats']);
    assert.strictEqual(first.status, 0, first.err);
    const { cues } = cueFrames(first.err);
    assert.strictEqual(cues.length, 12, first.err);
    const shotAt = 300;   // inside the first water phase
    const after = cues.map((c) => c + 1);
    const shots = path.join(scratch, 'show');
    const plan = native(['--data', dataDir, '--shots', [shotAt, ...after].join(','), '--out', shots]);
    assert.strictEqual(plan.status, 0, plan.err);
    const shot = (n) => path.join(shots, `shot-${String(n).padStart(6, '0')}.png`);

    const { page, errors, close } = await open(site, '');
    try {
        await page.evaluate((n, f) => { window.quillon.captureAt = n; window.quillon.captureFrames = f; }, shotAt, after);
        await page.click('#start');
        await page.waitForFunction(() => window.quillon.captured !== null, { timeout: 60000 });
        const captured = await page.evaluate(() => window.quillon.captured);
        assert.strictEqual(canvasEqualsShot(captured, shot(shotAt)), '');

        // The clock is the worklet's count of frames played, and it moves.
        const before = await page.evaluate(() => [window.quillon.audioReports, window.quillon.clockFrames()]);
        await page.waitForFunction((c) => window.quillon.clockFrames() > c + 48000, { timeout: 30000 }, before[1]);
        assert.ok(before[0] > 0 && (await page.evaluate(() => window.quillon.audioState())) === 'running');

        await waitEnded(page, 30000);
        const q = await page.evaluate(() => ({ cues: window.quillon.cues, status: window.quillon.status,
                                               text: window.quillon.text, errors: window.quillon.errors }));
        assert.strictEqual(q.status, 0, q.errors);
        assert.strictEqual(q.text, plan.out);
        const seen = q.cues.filter((c) => c.value === 153).map((c) => c.presented);
        assert.deepStrictEqual(seen, cues, JSON.stringify(q.cues));
        for (const n of after) {
            const frame = await page.evaluate((k) => window.quillon.captures[k] || null, n);
            assert.ok(frame, `frame ${n} was not captured`);
            assert.strictEqual(canvasEqualsShot(frame, shot(n)), '', `frame ${n}`);
        }
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

// Each frame yields to the browser here too, through every effect of the show: the
// same frames, cues and text as the native headless run.
test('?headless: the whole show on the virtual clock is the native headless show', { timeout: 600000 }, async () => {
    const first = native(['--data', dataDir, '--stats']);
    assert.strictEqual(first.status, 0, first.err);
    const { cues, total } = cueFrames(first.err);
    const shotAt = total - 400;   // late in the last effect
    const plan = native(['--data', dataDir, '--stats', '--shots', String(shotAt), '--out', path.join(scratch, 'headless')]);
    assert.strictEqual(plan.status, 0, plan.err);
    const { page, errors, close } = await open(site, '?headless&stats');
    try {
        await page.evaluate((n) => { window.quillon.captureAt = n; }, shotAt);
        await page.click('#start');
        await waitEnded(page, 30000);
        const q = await page.evaluate(() => ({ status: window.quillon.status, text: window.quillon.text,
                                               errors: window.quillon.errors, captured: window.quillon.captured }));
        assert.strictEqual(q.status, 0, q.errors);
        assert.strictEqual(q.text, plan.out);
        assert.deepStrictEqual(cueFrames(q.errors), { cues, total });
        const shot = path.join(scratch, 'headless', `shot-${String(shotAt).padStart(6, '0')}.png`);
        assert.ok(q.captured, 'no frame was captured');
        assert.strictEqual(canvasEqualsShot(q.captured, shot), '');
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

// Every frame yields to the browser: a yield that left something behind (a channel
// per frame did, and the tab grew to a gigabyte) shows as live listeners and heap that
// grow with the frames. Measured after a collection, at frame 500 and 4000 frames on.
test('the page keeps nothing per frame: heap and listeners flat over 4000 frames', { timeout: 300000 }, async () => {
    const { page, errors, close } = await open(site, '?headless');
    try {
        const cdp = await page.createCDPSession();
        const measure = async (n) => {
            await page.waitForFunction((f) => window.quillon.frames >= f, { timeout: 120000, polling: 50 }, n);
            await cdp.send('HeapProfiler.collectGarbage');
            const { jsEventListeners } = await cdp.send('Memory.getDOMCounters');
            const { usedSize } = await cdp.send('Runtime.getHeapUsage');
            return { listeners: jsEventListeners, heap: usedSize };
        };
        await page.click('#start');
        const a = await measure(500);
        const b = await measure(4500);
        assert.ok(b.listeners - a.listeners <= 20, `listeners ${a.listeners} -> ${b.listeners}`);
        assert.ok(b.heap - a.heap < 2e6, `heap ${a.heap} -> ${b.heap} bytes`);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

// Without a gesture a browser holds the sound back: an ?autostart link waits on the
// title screen (name, length, a still) rather than playing silently, and the click
// starts the show with its sound.
test('?autostart without a gesture: the title screen, and the click brings the sound', { timeout: 300000 }, async () => {
    await eachVisitor(async (b, name) => {
        const { page, errors, close } = await open(site, '?autostart&part=zblur', b);
        try {
            await page.waitForFunction(() => /[0-9] min [0-9]+ s/.test(document.getElementById('length').textContent) &&
                                             document.getElementById('still').complete, { timeout: 30000 });
            const seen = await page.evaluate(() => ({
                runs: window.quillon.runs, title: !document.getElementById('title').hidden,
                still: document.getElementById('still').naturalWidth, state: document.getElementById('state').textContent,
            }));
            assert.deepStrictEqual([seen.runs, seen.title, seen.still], [0, true, 320], name);
            assert.match(seen.state, /only after a click/, name);
            await page.click('#start');
            await page.waitForFunction(() => window.quillon.frames > 20 && window.quillon.audioReports > 0 &&
                                             window.quillon.audioState() === 'running', { timeout: 60000 });
            const played = await page.evaluate(() => window.quillon.played);
            await page.waitForFunction((p) => window.quillon.played > p + 4800, { timeout: 30000 }, played);
            assert.strictEqual(await page.evaluate(() => window.quillon.player.part), 'zblur', name);
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
            assert.deepStrictEqual(errors, [], name);
        } finally {
            await close();
        }
    });
});

// The show's own end (the fade, the closing banner) offers to play it again, and the
// replay is the same run; nothing on the page is an error, the exit included.
test('the end offers a replay, and the page stays free of errors', { timeout: 300000 }, async () => {
    const plan = native(['--data', dataDir, '--part', 'tunnelfx']);
    assert.strictEqual(plan.status, 0, plan.err);
    await eachVisitor(async (b, name) => {
        const { page, errors, close } = await open(site, '?headless&part=tunnelfx', b);
        try {
            await page.click('#start');
            await waitEnded(page, 30000);
            const first = await page.evaluate(() => ({ status: window.quillon.status, text: window.quillon.text,
                                                       replay: !document.getElementById('ended').hidden }));
            assert.deepStrictEqual(first, { status: 0, text: plan.out, replay: true }, name);
            await page.click('#replay');
            await page.waitForFunction(() => window.quillon.runs === 2, { timeout: 30000 });
            await waitEnded(page, 30000);
            const again = await page.evaluate(() => ({ status: window.quillon.status, text: window.quillon.text }));
            assert.deepStrictEqual(again, { status: 0, text: plan.out + plan.out }, name);
            assert.deepStrictEqual(errors, [], name);
        } finally {
            await close();
        }
    });
});

// The picture is the largest 4:3 box the bar, the text and the about line leave, at a
// desktop's sizes and a phone's both ways up; on the phone the text is folded away.
// The part list and the Right key jump, as the native player's keys do, and a jump
// made while paused lands paused.
test('the layout at desktop and phone sizes, and the part jumps', { timeout: 300000 }, async () => {
    const sizes = [[1280, 800, false], [1920, 1080, false], [390, 844, true], [844, 390, true]];
    const { page, errors, close } = await open(site, '?part=zblur&nosound&autostart');
    try {
        await page.waitForFunction(() => window.quillon.frames > 10, { timeout: 60000 });
        for (const [width, height, phone] of sizes) {
            await page.setViewport({ width, height, isMobile: phone, hasTouch: phone });
            await page.reload();
            await page.waitForFunction(() => window.quillon.frames > 10, { timeout: 60000 });
            const box = await page.evaluate(() => {
                const rect = (id) => document.getElementById(id).getBoundingClientRect();
                const c = rect('screen'), s = rect('stage'), bar = rect('bar');
                return { c: [c.left, c.top, c.width, c.height], s: [s.width, s.height], barTop: bar.top,
                         barBottom: bar.bottom, scroll: document.documentElement.scrollHeight, inner: innerHeight,
                         console: !document.getElementById('console').hidden };
            });
            const [left, top, w, h] = box.c, at = `${width}x${height}: ${JSON.stringify(box)}`;
            assert.ok(left >= 0 && top >= 0 && left + w <= width + 0.5 && top + h <= box.barTop + 0.5, at);
            assert.ok(Math.abs(w * 3 - h * 4) < 4, at);
            assert.ok(Math.abs(w - box.s[0]) < 1 || Math.abs(h - box.s[1]) < 1, at);
            assert.ok(box.barBottom <= height && box.scroll <= box.inner, at);
            assert.strictEqual(box.console, !phone, at);
        }
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction(() => window.quillon.player.part === 'tunnelfx' && window.quillon.runs === 2,
                                   { timeout: 60000 });
        await page.select('#parts', 'logo');
        await page.waitForFunction(() => window.quillon.player.part === 'logo' && window.quillon.runs === 3,
                                   { timeout: 60000 });
        // A jump made while paused lands paused, and Space goes on from there.
        await page.click('#pause');
        await page.waitForFunction(() => window.quillon.player.paused, { timeout: 30000 });
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction(() => window.quillon.player.part === 'dune' && window.quillon.runs === 4 &&
                                         window.quillon.player.paused, { timeout: 60000 });
        // The note over the picture says each state once, however it came.
        const osd = () => page.evaluate(() => document.getElementById('osd').textContent);
        await page.keyboard.press('KeyM');
        await page.waitForFunction(() => document.title.endsWith(' - paused - muted'), { timeout: 30000 });
        assert.strictEqual(await osd(), 'paused, muted');
        await page.keyboard.press('KeyM');
        await page.waitForFunction(() => document.title.endsWith(' - paused'), { timeout: 30000 });
        assert.strictEqual(await osd(), 'paused');
        const held = await page.evaluate(() => window.quillon.clockFrames());
        await page.keyboard.press('Space');
        await page.waitForFunction((c) => !window.quillon.player.paused && window.quillon.clockFrames() > c + 4800,
                                   { timeout: 30000 }, held);
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

test('?part, ?nosound and ?autostart: the part from its start as native, F11, Esc ends it', { timeout: 120000 }, async () => {
    const shotAt = 50;
    const plan = native(['--data', dataDir, '--part', 'zblur', '--shots', String(shotAt), '--out', path.join(scratch, 'part')]);
    assert.strictEqual(plan.status, 0, plan.err);
    const { page, errors, close } = await open(site, '?part=zblur&nosound&autostart');
    try {
        await page.evaluate((n) => { window.quillon.captureAt = n; }, shotAt);
        await page.waitForFunction(() => window.quillon.captured !== null, { timeout: 60000 });
        const captured = await page.evaluate(() => window.quillon.captured);
        assert.strictEqual(canvasEqualsShot(captured, path.join(scratch, 'part', `shot-0000${shotAt}.png`)), '');
        assert.strictEqual(await page.evaluate(() => window.quillon.audioState()), 'none');
        // F11 takes the picture to full screen and back, and the show goes on.
        await page.keyboard.press('F11');
        await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage',
                                   { timeout: 10000 });
        await page.keyboard.press('F11');
        await page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
        assert.strictEqual(await page.evaluate(() => window.quillon.ended), false);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
        assert.strictEqual(await page.evaluate(() => window.quillon.status), 0);
        assert.ok(await page.evaluate(() => window.quillon.frames) < 1000, 'Esc did not end the part');
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

// The keys the page passes to the program: pause and resume stop and restart the
// music's clock and the worklet with it, as hiding the tab does; M and + and - reach the gain the worklet
// plays with (squared, as the native kit's volume), and the program says each on stderr.
test('the player\'s keys in the page: pause, mute and the volume, as the worklet plays them', { timeout: 120000 }, async () => {
    const { page, errors, close } = await open(site, '?part=zblur');
    const q = (f) => page.evaluate(f);
    const said = (line) => page.waitForFunction((l) => window.quillon.errors.includes(l + '\n'), { timeout: 30000 }, line)
        .catch(async (e) => { throw new Error(`${e.message}: ${await q(() => window.quillon.errors)}`); });
    const gain = (g) => page.waitForFunction((v) => Math.abs(window.quillon.gain - v) < 1e-9, { timeout: 30000 }, g);
    try {
        await page.click('#start');
        await page.waitForFunction(() => window.quillon.frames > 20 && window.quillon.audioReports > 0, { timeout: 60000 });
        await gain(1);

        await page.keyboard.press('Space');
        await page.waitForFunction(() => document.title.endsWith(' - paused') && window.quillon.audioPaused === true,
                                   { timeout: 30000 });
        // While paused the picture is still redrawn: twenty redraws later neither the
        // clock nor the worklet has moved on.
        const held = await q(() => [window.quillon.clockFrames(), window.quillon.frames, window.quillon.played,
                                    window.quillon.audioReports]);
        await page.waitForFunction((h) => window.quillon.frames > h[1] + 20 && window.quillon.audioReports > h[3] + 20,
                                   { timeout: 30000 }, held);
        assert.strictEqual(await q(() => window.quillon.clockFrames()), held[0]);
        assert.strictEqual(await q(() => window.quillon.played), held[2]);
        assert.strictEqual(await q(() => window.quillon.audioPaused), true);

        await page.keyboard.press('KeyP');
        await page.waitForFunction((c) => window.quillon.audioPaused === false && window.quillon.clockFrames() > c + 4800 &&
                                          !document.title.includes('paused'), { timeout: 30000 }, held[0]);

        // A hidden tab holds the show and its music as the pause does, and goes on.
        const hide = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
            document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await hide(true);
        await page.waitForFunction(() => window.quillon.audioPaused === true, { timeout: 30000 });
        const hidden = await q(() => [window.quillon.clockFrames(), window.quillon.played, window.quillon.audioReports]);
        await page.waitForFunction((h) => window.quillon.audioReports > h[2] + 20, { timeout: 30000 }, hidden);
        assert.deepStrictEqual(await q(() => [window.quillon.clockFrames(), window.quillon.played]), hidden.slice(0, 2));
        await hide(false);
        await page.waitForFunction((c) => window.quillon.audioPaused === false && window.quillon.clockFrames() > c + 4800,
                                   { timeout: 30000 }, hidden[0]);

        await page.keyboard.press('KeyM');
        await said('quillon: muted');
        await gain(0);
        assert.ok((await q(() => document.title)).endsWith(' - muted'));
        await page.keyboard.press('KeyM');
        await said('quillon: unmuted, volume 100%');
        await gain(1);
        await page.keyboard.press('Minus');
        await said('quillon: volume 90%');
        await gain(0.81);
        await page.keyboard.press('Minus');
        await said('quillon: volume 80%');
        await gain(0.64);
        await page.keyboard.press('Equal');
        await said('quillon: volume 90%');
        await gain(0.81);
        // A volume step unmutes and says so, as in the native program.
        await page.keyboard.press('KeyM');
        await gain(0);
        await page.keyboard.press('Equal');
        await said('quillon: unmuted, volume 100%');
        await gain(1);

        assert.strictEqual(await q(() => window.quillon.ended), false);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
        assert.strictEqual(await q(() => window.quillon.status), 0);
        assert.deepStrictEqual(errors, []);
    } finally {
        await close();
    }
});

test('a missing, damaged or cut data package: the native fatal block in the page, then it stops', { timeout: 120000 }, async () => {
    const cut = path.join(scratch, 'cut-data');
    fs.cpSync(dataDir, cut, { recursive: true });
    const xm = path.join(cut, 'quillon.xm');
    fs.writeFileSync(xm, fs.readFileSync(xm).subarray(0, 100));
    const tar = spawnSync('tar', ['--format=ustar', '-cf', '-', '-C', cut, '.'], { maxBuffer: 64 << 20 });
    assert.strictEqual(tar.status, 0);
    fs.mkdirSync(path.join(scratch, 'empty-data'));
    const cases = [
        { name: 'missing', data: null, like: 'empty-data' },
        { name: 'garbage', data: Buffer.from('this is not an archive\n'.repeat(100)), like: 'empty-data' },
        { name: 'cut-module', data: tar.stdout, like: 'cut-data' },
    ];
    for (const c of cases) {
        const want = native(['--data', path.join(scratch, c.like)]);
        assert.strictEqual(want.status, 1, c.name);
        assert.match(want.out, /-- qbx DemoSystem Error:/, c.name);
        const { page, errors, close } = await open(siteWith(c.name, { 'quillon.data': c.data }), '?autostart');
        try {
            await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
            const q = await page.evaluate(() => ({ status: window.quillon.status, text: window.quillon.text }));
            assert.strictEqual(q.status, 1, c.name);
            assert.strictEqual(q.text, want.out, c.name);
            assert.strictEqual(await page.$eval('#console', (e) => e.textContent), want.out, c.name);
            // The browser itself reports the missing file; nothing else is an error.
            assert.deepStrictEqual(errors.filter((e) => !(c.data === null && / 404 /.test(e))), [], c.name);
        } finally {
            await close();
        }
    }
});

test('a missing program: the page says so and stops', { timeout: 60000 }, async () => {
    const { page, close } = await open(siteWith('no-wasm', { 'quillon.wasm': null }), '?autostart');
    try {
        await page.waitForFunction(() => window.quillon.ended, { timeout: 30000 });
        assert.strictEqual(await page.evaluate(() => window.quillon.status), 1);
        assert.match(await page.evaluate(() => window.quillon.text), /quillon: the program/);
    } finally {
        await close();
    }
});
