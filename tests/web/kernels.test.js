// The wasm SIMD paths of the pixel kernels against their plain loops: the kernels' own
// unit tests (tests/test_dune.cpp, test_pixels.cpp, test_metaballs.cpp,
// test_raycast_tunnel.cpp, test_fx_paths.cpp, test_bump_tunnel.cpp, test_scene_logo.cpp)
// compiled for wasm and run under node.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { webDir } = require('./common.js');

test('the kernels\' unit tests pass in the browser build', () => {
    const r = spawnSync('node', ['--no-experimental-fetch', path.join(webDir, 'quillon-kernel-tests.js')],
                        { encoding: 'utf8', maxBuffer: 16 << 20 });
    assert.strictEqual(r.status, 0, r.stdout + r.stderr);
    assert.match(r.stdout, /\[ {2}PASSED {2}\] \d+ tests?/);
});
