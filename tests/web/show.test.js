// The browser build's program under node against the native program: the whole show,
// headless, must give the same screenshots (at every cue and every 500th frame) and the
// same WAV, byte for byte.
//   QUILLON_BIN, QUILLON_DATA, QUILLON_WEB (the web build tree) say what to run.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { nativeBin, dataDir, webDir, cueFrames } = require('./common.js');

function run(cmd, args, cwd) {
    const r = spawnSync(cmd, args, { cwd, encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
    return { status: r.status, out: r.stdout, err: r.stderr };
}
const nodeArgs = (args) => ['--no-experimental-fetch', path.join(webDir, 'quillon-node.js'), ...args];

test('the whole show under node is the native show: shots and WAV byte for byte', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-show-'));
    try {
        const plan = run(nativeBin, ['--headless', '--nosound', '--data', dataDir, '--stats'], dir);
        assert.strictEqual(plan.status, 0, plan.err);
        const { cues, total } = cueFrames(plan.err);
        assert.strictEqual(cues.length, 12, plan.err);
        const shots = [...cues];
        for (let n = 500; n <= total; n += 500) shots.push(n);
        const args = (name) => ['--headless', '--data', dataDir, '--shots', shots.join(','), '--out', name,
                                '--wav', path.join(dir, `${name}.wav`)];
        const native = run(nativeBin, args('native'), dir);
        const web = run('node', nodeArgs(args('web')), dir);
        assert.strictEqual(native.status, 0, native.err);
        assert.strictEqual(web.status, 0, web.err);
        assert.strictEqual(web.out, native.out);
        const names = fs.readdirSync(path.join(dir, 'native')).sort();
        assert.strictEqual(names.length, new Set(shots).size);
        assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'web')).sort(), names);
        for (const name of names) {
            const a = fs.readFileSync(path.join(dir, 'native', name));
            const b = fs.readFileSync(path.join(dir, 'web', name));
            assert.ok(a.equals(b), `${name} differs`);
        }
        // Readable by their owner and others, as any new file (root reads a mode 0000 one too).
        for (const file of [path.join(dir, 'web', names[0]), path.join(dir, 'web.wav')])
            assert.strictEqual((fs.statSync(file).mode & 0o777).toString(8), '644', file);
        const a = fs.readFileSync(path.join(dir, 'native.wav'));
        const b = fs.readFileSync(path.join(dir, 'web.wav'));
        assert.ok(a.length > 48000 * 4 * 180, `the WAV holds ${a.length} bytes`);
        assert.ok(a.equals(b), 'the WAV files differ');
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});

test('bad data under node: the native fatal block and status', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-bad-'));
    try {
        // An empty data directory, and one whose module is cut short.
        fs.mkdirSync(path.join(dir, 'empty'));
        fs.cpSync(dataDir, path.join(dir, 'cut'), { recursive: true });
        const xm = path.join(dir, 'cut', 'quillon.xm');
        fs.writeFileSync(xm, fs.readFileSync(xm).subarray(0, 100));
        for (const data of ['empty', 'cut']) {
            const args = ['--headless', '--nosound', '--data', path.join(dir, data)];
            const native = run(nativeBin, args, dir);
            const web = run('node', nodeArgs(args), dir);
            assert.strictEqual(native.status, 1, data);
            assert.strictEqual(web.status, 1, `${data}: ${web.err}`);
            assert.strictEqual(web.out, native.out, data);
            assert.ok(web.out.includes('-- qbx DemoSystem Error:'), `${data}: ${web.out}`);
        }
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});
