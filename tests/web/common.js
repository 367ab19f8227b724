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
        m = /^ {2}(\S+) +(\d+) +[\d.]+ +[\d.]+ +\d+$/.exec(line);
        if (m) total += Number(m[2]);
    }
    return { cues, total };
}

module.exports = { root, nativeBin, dataDir, webDir, cueFrames };

// The pixels of an 8-bit RGB PNG such as the program writes: [width, height, rgb].
function decodePng(bytes) {
    const zlib = require('node:zlib');
    let at = 8, width = 0, height = 0;
    const idat = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const data = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            if (data[8] !== 8 || data[9] !== 2 || data[12] !== 0) throw new Error('not an 8-bit RGB PNG');
        } else if (type === 'IDAT') {
            idat.push(data);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * 3;
    const rgb = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
            const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
            const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
            let v = line[x];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            rgb[y * stride + x] = v & 255;
        }
    }
    return { width, height, rgb };
}

module.exports.decodePng = decodePng;
