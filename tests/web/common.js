// What the browser tests share: where the programs are, and the native plan's cues.
'use strict';
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const nativeBin = process.env.QUILLON_BIN || path.join(root, 'build/quillon');
const dataDir = process.env.QUILLON_DATA || path.join(root, 'build/data');
const webDir = process.env.QUILLON_WEB || path.join(root, 'build-web');

// The frames after which the cues arrived and the frames presented in all, from --stats.
function cueFrames(stats) {
    const cues = [];
    let total = 0;
    for (const line of stats.split('\n')) {
        let m = /^ {2}cue +(\d+) after frame +(\d+) /.exec(line);
        if (m) cues.push(Number(m[2]));
        m = /^ {2}(\S+) +(\d+) +[\d.]+ +[\d.]+$/.exec(line);
        if (m) total += Number(m[2]);
    }
    return { cues, total };
}

module.exports = { root, nativeBin, dataDir, webDir, cueFrames };
